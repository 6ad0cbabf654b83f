/*
 * Computes how far a window's rounded top edge drops at a pixel, and how much the snow thins
 * there.
 */
#include "sim/corner.h"

#include <algorithm>
#include <cmath>

namespace korvel {

CornerProfile corner_profile(const Rect& rect, float r, float x) {
  const float left = static_cast<float>(rect.l);
  const float right = static_cast<float>(rect.r);
  const float xmax = std::max(right - 1, left);
  const float xf = std::min(std::max(std::floor(x), left), xmax);
  // Distance of that pixel's centre from the nearer side.
  const float d = std::max(std::min(xf + 0.5f - left, right - xf - 0.5f), 0.0f);
  if (r >= 1 && d < r) {
    // With r = 8 and d = 0.5, the drop is about 5.2 px and the factor 0.4375.
    return {r - std::sqrt(std::max(r * r - (r - d) * (r - d), 0.0f)), 0.25f + 0.75f * std::sqrt(d / r)};
  }
  return {};
}

}  // namespace korvel
