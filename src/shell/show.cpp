/*
 * Parses the preview's value into a start step, falling back to step 1 when no number can be read.
 */
#include "shell/show.h"

#include <algorithm>
#include <limits>

#include "core/number_text.h"

namespace korvel {

std::optional<ShowRequest> parse_show(std::string_view value) {
  if (value == "intro") return ShowRequest{true, 1};
  constexpr std::string_view WIZARD = "wizard";
  if (!value.starts_with(WIZARD)) return std::nullopt;
  std::string_view rest = value.substr(WIZARD.size());
  while (rest.starts_with(':')) rest.remove_prefix(1);
  const std::optional<std::uint64_t> n = parse_unsigned(rest);
  if (!n) return ShowRequest{false, 1};
  // Clamped before narrowing, since 4294967297 would otherwise wrap to 1; "wizard::3" gives step
  // 3.
  return ShowRequest{false, static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, std::numeric_limits<std::uint32_t>::max()))};
}

}  // namespace korvel
