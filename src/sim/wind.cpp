/*
 * Computes the wind at a point, runs the gusts that feed it and lets strong gusts turn pile snow
 * into particles. wind_field gathers what depends on the clock and the World, so that one field
 * can serve many points through the inline wind_at. update_gusts sets world.gust, which wind_field
 * and blow_off_piles read, so it has to run before them for the gust to match the current time.
 * Gusts, blizzard direction and spray all draw from the same world.rng, so the order of the draws
 * affects everything after them.
 */
#include "sim/wind.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/corner.h"
#include "sim/fast_sin.h"
#include "sim/point_in.h"
#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Smoothstep: a gust's rise and fall.
float smooth(float p) { return p * p * (3 - 2 * p); }

// Gusts stronger than this (times s) lift snow off the piles.
constexpr float BLOW_OFF_GUST = 55;
// The blow-off stops while the list holds this many particles.
constexpr std::size_t BLOW_OFF_PARTICLE_LIMIT = 15500;

}  // namespace

float clock_angle(double time, double k) {
  constexpr double turn = 2 * std::numbers::pi;
  const double a = k * time;
  // Whole turns through an integer conversion (floor is a library call on plain x86-64); the
  // clock would need some hundred million years to leave the integer's range.
  double r = a - static_cast<double>(static_cast<std::int64_t>(a / turn)) * turn;
  // The conversion cuts towards zero, so a negative k leaves a negative rest. For k = -0.3 and
  // time = 10 the angle is -3, and one turn more makes it 3.28.
  if (r < 0) r += turn;
  return static_cast<float>(r);
}

WindField wind_field(const World& world) {
  const double t = world.time;
  WindField f;
  f.scale = world.scale;
  // Two slow waves that together stay within 15 either way, before the scale is applied.
  f.steady = 5 * sin_f32(clock_angle(t, 0.13)) + 10 * sin_f32(clock_angle(t, 0.05));
  f.turbulence = 2.5f * world.storm + 1 + world.gustiness;
  f.drift = world.drift * world.storm;
  f.drift_wave = 230 + 70 * sin_f32(clock_angle(t, 0.7));
  f.weather = world.weather_drift;
  f.gust = world.gust;
  f.a06 = clock_angle(t, 0.6);
  f.a03 = clock_angle(t, -0.3);
  f.a11 = clock_angle(t, -1.1);
  f.a23 = clock_angle(t, 2.3);
  f.a08 = clock_angle(t, -0.8);
  return f;
}

// Builds a whole field for a single point; callers with many points should build one field and
// share it.
Vec2 wind_at(const World& world, float x, float y) { return wind_at(wind_field(world), x, y); }

void wind_at_each(const WindField& field, const float* x, const float* y, float* wx, float* wy, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 w = wind_at(field, x[i], y[i]);
    wx[i] = w.x;
    wy[i] = w.y;
  }
}

void set_blizzard(World& world, bool blizzard) {
  // The direction is drawn only while the storm is nearly still. It is multiplied by the storm, so
  // changing its sign in a strong one would reverse the wind at once.
  if (blizzard && !world.blizzard && world.storm < 0.01f) {
    const float u = uniform(world.rng);
    world.drift = u < 0.5f ? -1.0f : 1.0f;
  }
  world.blizzard = blizzard;
}

void update_gusts(World& world) {
  // A new gust needs its time to have come and the last one to be over, so two gusts never
  // overlap.
  if (world.time >= world.gust_next && world.time - world.gust_start > world.gust_duration) {
    const float u1 = uniform(world.rng);
    // The floor of 6 s leaves room for the 3 s rise and the 3 s fall, so they cannot overlap.
    world.gust_duration = std::max(6.0f, 5 + 4 * u1);
    const float u2 = uniform(world.rng);
    const float sign = u2 < 0.5f ? -1.0f : 1.0f;
    const float u3 = uniform(world.rng);
    world.gust_strength = sign * (70 + 100 * u3) * world.scale;
    world.gust_start = world.time;
    const float u4 = uniform(world.rng);
    // The pause is counted from the end of the new gust and lasts 20 to 60 s.
    world.gust_next = world.time + world.gust_duration + 20 + 40 * u4;
  }
  const double elapsed = world.time - world.gust_start;
  if (elapsed >= 0 && elapsed <= world.gust_duration) {
    const float e = static_cast<float>(elapsed);
    const float dur = world.gust_duration;
    const float a = dur - 3;
    const float p_in = std::clamp(e / 3, 0.0f, 1.0f);
    const float p_out = std::clamp((e - a) / (dur - a), 0.0f, 1.0f);
    // In a gust of 8 s, half the strength is reached at 1.5 s, the full strength holds from 3 to 5
    // s, and half is left at 6.5 s.
    world.gust = world.gust_strength * smooth(p_in) * (1 - smooth(p_out));
  } else {
    world.gust = 0;
  }
}

bool gust_lifts_snow(const World& world) { return std::fabs(world.gust) > BLOW_OFF_GUST * world.scale; }

void blow_off_piles(World& world) {
  const float s = world.scale;
  const float gust = world.gust;
  // The limit is tested once on entry, so a single call can still end somewhat above it.
  if (!gust_lifts_snow(world) || world.particles.size() >= BLOW_OFF_PARTICLE_LIMIT) return;
  // The rate starts at zero at the threshold and grows with the excess: with s = 1, a gust of 155
  // gives 30.
  const float k = 30 * (std::fabs(gust) - BLOW_OFF_GUST * s) / (100 * s);
  const float rho = world.corner_radius;

  for (const PileRun& run : world.pile_runs) {
    const Rect* window = nullptr;
    if (run.kind == RunKind::Ground) {
      if (run.key < world.monitors.size()) {
        if (centre_in_any(world.paused, world.monitors[run.key].rect)) continue;
      }
    } else {
      auto it = world.piles.find(run.key);
      if (it == world.piles.end()) continue;  // laid out from the piles of this very step
      window = &it->second.rect;
      if (top_centre_in_any(world.paused, *window)) continue;
    }
    std::vector<float>* heights = run_heights(world, run);
    const std::int32_t w = run.x1 - run.x0;

    const float u = uniform(world.rng);
    // The expected count is often below one: k = 30 over 2000 px in 16 ms gives 0.96. The added
    // draw lets chance decide about the fraction, so short runs and short steps still lose snow.
    const std::int64_t n = std::max<std::int64_t>(0, to_int<std::int64_t>(u + k * static_cast<float>(w) / (1000 * s) * world.dt));
    for (std::int64_t i = 0; i < n; ++i) {
      const float v = uniform(world.rng);
      // The power pulls the draws towards zero, a draw of 0.5 becoming 0.33, so more grains come
      // from one end.
      const float e = std::pow(v, 1.6f);
      const float f = gust > 0 ? e : 1 - e;  // the upwind end loses the most
      const std::int32_t pos = run.x0 + to_int<std::int32_t>(f * static_cast<float>(w - 1));
      // One height cell spans two pixels, counted from the run's origin: position 110 with origin
      // 100 is cell 5.
      const std::int32_t c = (pos - run.origin) / 2;
      if (!heights || c < 0 || static_cast<std::size_t>(c) >= heights->size()) continue;
      float& h = (*heights)[c];
      const bool rounded = window && rho >= 1;
      CornerProfile corner;
      if (rounded) {
        corner = corner_profile(*window, rho, static_cast<float>(pos));
        // Snow hidden below the rounded corner cannot be blown off.
        if (static_cast<float>(window->t) + corner.drop - h * corner.factor > static_cast<float>(run.base) - 1.5f) continue;
      }
      if (h < 1.5f * s) continue;
      // Takes 15 % of thin snow and at most 0.35 s, a limit reached at a height of about 2.3 s.
      // The same amount goes into the particle below, so no snow is lost.
      const float take = std::min(0.35f * s, 0.15f * h);
      h -= take;
      const float y = rounded ? static_cast<float>(window->t) + corner.drop - h * corner.factor - 0.5f
                              : static_cast<float>(run.base) - h - 0.5f;
      // Each draw has its own statement because C++ does not fix the order in which function
      // arguments are evaluated, and the sequence of random numbers would depend on it.
      const float da = uniform(world.rng);
      const float db = uniform(world.rng);
      const float dc = uniform(world.rng);
      const float dd = uniform(world.rng);
      const float de = uniform(world.rng);
      // The grain starts with 0.6 of the gust, varied by up to 20 s either way, and rises at 25 to
      // 100 s, upwards being negative.
      Particle p = particle_at(ParticleKind::Spray, static_cast<float>(pos), y, 0.6f * gust + 20 * (2 * db - 1) * s,
                               -(25 + 75 * dc) * s);
      p.radius = s * (0.6f + 0.7f * da);
      p.alpha = 0.55f + 0.3f * de;
      p.depth = 0.5f;
      p.response = 1;
      p.amount = take;
      p.life = 5 + 4 * dd;
      world.particles.push_back(p);
    }
  }
}

}  // namespace korvel
