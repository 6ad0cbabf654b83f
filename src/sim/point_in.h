// Point-in-rectangle tests of the simulation: left and top inclusive, right and bottom
// exclusive, the integer edges compared as floats.
#pragma once

#include <vector>

#include "core/geometry.h"

namespace korvel {

inline bool point_in_rect(const Rect& r, float x, float y) {
  return static_cast<float>(r.l) <= x && x < static_cast<float>(r.r) && static_cast<float>(r.t) <= y &&
         y < static_cast<float>(r.b);
}

inline bool point_in_any(const std::vector<Rect>& rects, float x, float y) {
  for (const Rect& r : rects) {
    if (point_in_rect(r, x, y)) return true;
  }
  return false;
}

// The centre of a rectangle with integer halving toward zero, as the paused-monitor tests take it.
inline bool centre_in_any(const std::vector<Rect>& rects, const Rect& r) {
  return point_in_any(rects, static_cast<float>(r.l + (r.r - r.l) / 2), static_cast<float>(r.t + (r.b - r.t) / 2));
}

}  // namespace korvel
