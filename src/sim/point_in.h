// Point-in-rectangle tests of the simulation over lists of rectangles, beside point_in_any of
// core/geometry.h and by its point_in_rect: left and top inclusive, right and bottom exclusive.
#pragma once

#include <vector>

#include "core/geometry.h"

namespace korvel {

// point_in_rect as one expression with no way out early, for a test of every flake against
// every window where the flakes come in no order that a branch could learn.
inline bool point_in_rect_flat(const Rect& r, float x, float y) {
  return (static_cast<float>(r.l) <= x) & (x < static_cast<float>(r.r)) & (static_cast<float>(r.t) <= y) &
         (y < static_cast<float>(r.b));
}

// The centre of a rectangle with integer halving toward zero, as the paused-monitor tests take it.
inline bool centre_in_any(const std::vector<Rect>& rects, const Rect& r) {
  return point_in_any(rects, static_cast<float>(r.l + (r.r - r.l) / 2), static_cast<float>(r.t + (r.b - r.t) / 2));
}

// The middle of a rectangle's top edge (integer halving toward zero): whether a window's pile
// lies on a paused monitor.
inline bool top_centre_in_any(const std::vector<Rect>& rects, const Rect& r) {
  return point_in_any(rects, static_cast<float>(r.l + (r.r - r.l) / 2), static_cast<float>(r.t));
}

}  // namespace korvel
