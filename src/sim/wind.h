// The wind: a slow turbulent field, the steady drift of a blizzard and of the weather, and the
// gusts that come every half minute or so; plus the blow-off of snow by strong gusts.
#pragma once

#include <cstddef>

#include "core/geometry.h"
#include "sim/fast_sin.h"

namespace korvel {

struct World;

// The parts of the wind field that depend only on the clock and the World's wind state,
// computed once per step so that the per-particle work is only the position terms.
struct WindField {
  float scale = 1;       // s
  float steady = 0;      // 5 sin(0.13 t) + 10 sin(0.05 t)
  float turbulence = 1;  // A = 2.5 storm + 1 + gustiness
  float drift = 0;       // D = drift x storm
  float drift_wave = 0;  // 230 + 70 sin(0.7 t)
  float weather = 0;     // the weather's steady drift
  float gust = 0;        // px/s, added last
  float a06 = 0, a03 = 0, a11 = 0, a23 = 0, a08 = 0;  // the clock angles 0.6 t, -0.3 t, -1.1 t, 2.3 t, -0.8 t
};

WindField wind_field(const World& world);

// The wind velocity at a screen point, px/s. Both forms give the same values; this one is inline
// so that the particle phase can compute it for the whole list in one vectorised loop.
inline Vec2 wind_at(const WindField& f, float x, float y) {
  const float X = x / f.scale;
  const float Y = y / f.scale;
  const float turb = f.turbulence * (9 * sin_f32(f.a06 + 0.0035f * X + 1.3f * sin_f32(f.a03 + 0.004f * Y)) +
                                     5 * sin_f32(f.a11 + 0.0017f * X + 0.011f * Y));
  const float drift = f.drift * (f.drift_wave + 50 * sin_f32(0.004f * X + f.a23));
  const float wx = (f.steady + turb + drift + f.weather) * f.scale + f.gust;
  const float wy = 6 * sin_f32(0.006f * X + f.a08 + 0.002f * Y) * f.turbulence * f.scale;
  return {wx, wy};
}

Vec2 wind_at(const World& world, float x, float y);

// The wind at n points at once, into wx and wy.
void wind_at_each(const WindField& field, const float* x, const float* y, float* wx, float* wy, std::size_t n);

// k x t in radians reduced to one turn, so that sines keep their precision however long the
// clock has run.
float clock_angle(double time, double k);

// Writes the World's blizzard flag; a blizzard that starts while the storm is calm draws the
// direction of its wind.
void set_blizzard(World& world, bool blizzard);

// The gust state machine: starts a gust when one is due and sets `gust` from the current one.
void update_gusts(World& world);

// The current gust is strong enough to lift snow off the piles.
bool gust_lifts_snow(const World& world);

// Strong gusts lift snow off the pile runs as spray.
void blow_off_piles(World& world);

}  // namespace korvel
