// A single-precision sine for the per-particle wind and sway. The library's sinf is about half
// the cost of a blizzard step; this one is a few times faster, within about 1e-7 of the true
// sine for the arguments the wind gives (well under a thousand radians), and it gives the same
// values on every platform since it uses only float adds and multiplies.
#pragma once

#include <cstddef>

namespace korvel {

inline float sin_f32(float x) {
  // x = k pi + r with |r| <= pi / 2; pi in three parts so that r stays exact for moderate k.
  constexpr float inv_pi = 0.318309886183790671538f;
  constexpr float pi_a = 3.140625f;
  constexpr float pi_b = 0.0009670257568359375f;
  constexpr float pi_c = 6.2771141529083251953e-07f;
  // Rounded to nearest through an integer conversion, which is one instruction where floor is
  // a library call; the arguments stay far below the int range.
  const float q = x * inv_pi;
  const int ki = static_cast<int>(q + (q >= 0 ? 0.5f : -0.5f));
  const float k = static_cast<float>(ki);
  float r = x - k * pi_a;
  r = r - k * pi_b;
  r = r - k * pi_c;
  const float r2 = r * r;
  float p = -2.50521083854417187751e-8f;
  p = p * r2 + 2.75573192239858906526e-6f;
  p = p * r2 - 1.98412698412698412698e-4f;
  p = p * r2 + 8.33333333333333333333e-3f;
  p = p * r2 - 1.66666666666666666667e-1f;
  const float s = r + r * r2 * p;
  // An odd k flips the sign: sin(x + k pi) = (-1)^k sin(x).
  return (ki & 1) ? -s : s;
}

// Replaces each of n angles by its sine.
inline void sin_each(float* a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) a[i] = sin_f32(a[i]);
}

}  // namespace korvel
