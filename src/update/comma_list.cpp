/*
 * Cuts text at its commas into owned strings, shrinking a view from the front.
 */
#include "update/comma_list.h"

namespace korvel {

std::vector<std::string> split_comma_list(std::string_view text) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    if (!piece.empty()) pieces.emplace_back(piece);
    // npos + 1 wraps to 0, so going on would repeat the last piece forever.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return pieces;
}

}  // namespace korvel
