/*
 * Builds the longer texts from the shorter: a list from its monitors, a monitor from its two
 * rectangles.
 */
#include "core/geometry_text.h"

#include <fmt/format.h>

namespace korvel {

std::string debug_text(const Rect& r) {
  // Doubled braces print as single ones; fmt takes a lone brace for a placeholder.
  return fmt::format("Rect {{ l: {}, t: {}, r: {}, b: {} }}", r.l, r.t, r.r, r.b);
}

std::string debug_text(const Monitor& m) {
  return fmt::format("Monitor {{ rect: {}, work: {} }}", debug_text(m.rect), debug_text(m.work));
}

std::string debug_text(std::span<const Monitor> monitors) {
  std::string out = "[";
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_text(monitors[i]);
  }
  out += "]";
  return out;
}

}  // namespace korvel
