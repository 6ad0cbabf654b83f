// The one colour record of the program: the simulation's figures and trees carry colours, and
// the draw list and both back ends take them.
#pragma once

#include <cstdint>

namespace korvel {

// Straight (not premultiplied) colour; premultiplied only where a pixel is made.
struct Color {
  float a = 1;           // opacity, clamped to [0, 1] by every user (NaN reads as 0)
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color WHITE{1, 255, 255, 255};
inline constexpr Color BLACK{1, 0, 0, 0};

// A colour of the given opacity.
constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a) { return {a, r, g, b}; }
constexpr Color with_alpha(Color c, float a) { return {a, c.r, c.g, c.b}; }

}  // namespace korvel
