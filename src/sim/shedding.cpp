#include "sim/shedding.h"

#include <algorithm>
#include <cmath>

#include "sim/corner.h"
#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Clumps a pair of columns breaks into at most, and the snow of one clump (times s).
constexpr int MAX_SHED_CLUMPS = 8;
constexpr float SHED_CLUMP_SNOW = 5;
// Above this spread (times s) the window's own velocity is scattered instead of added to.
constexpr float WILD_SPREAD = 500;
// Seconds a thrown clump keeps clear of its own window.
constexpr float SHED_GRACE = 0.6f;

// The depth just behind a window's surface, 0.5 when it has none.
float behind_window(const World& world, std::uint64_t window) {
  for (const Surface& s : world.surfaces) {
    if (s.window == window) return s.depth - 0.002f;
  }
  return 0.5f;
}

}  // namespace

void move_back_new_particles(World& world, std::size_t first) {
  const float dt = world.dt;
  for (std::size_t i = first; i < world.particles.size(); ++i) {
    Particle& p = world.particles[i];
    p.x -= p.vx * dt;
    p.y -= p.vy * dt;
  }
}

void shed_pile(World& world, std::optional<std::uint64_t> source, const Rect& rect, float r,
               std::vector<float>& heights, const ShedThrow& how) {
  const float s = world.scale;
  const float e = how.spread;
  const float lift = how.falling ? 0 : 0.3f * e;
  const float left = static_cast<float>(rect.l), top = static_cast<float>(rect.t);
  const std::size_t first = world.particles.size();
  // The profile at the window's two end pixels, for clumps moved beside it.
  const CornerProfile left_end = corner_profile(rect, r, left);
  const CornerProfile right_end = corner_profile(rect, r, std::max(static_cast<float>(rect.r) - 1, left));

  for (std::size_t i = 0; i < heights.size(); i += 2) {
    float sum = 0, hmax = 0;
    for (std::size_t c = i; c < std::min(i + 2, heights.size()); ++c) {
      const float before = heights[c];
      const float taken = how.fraction * before;
      heights[c] -= taken;
      sum += taken;
      hmax = std::max(hmax, before);
    }
    if (sum <= 0.05f || hmax < s) continue;  // too little to make a clump of: lost
    const int k = std::clamp(static_cast<int>(std::ceil(sum / (SHED_CLUMP_SNOW * s))), 1, MAX_SHED_CLUMPS);
    const float a = sum / static_cast<float>(k);
    const float cx = left + 2 * static_cast<float>(i) + 2;
    for (int j = 0; j < k; ++j) {
      Vec2 v;
      if (e > WILD_SPREAD * s) {
        const float u1 = uniform(world.rng);
        const float u2 = uniform(world.rng);
        const float u3 = uniform(world.rng);
        v = {how.velocity.x * (0.7f + 0.4f * u1) + 0.25f * e * (2 * u2 - 1), how.velocity.y * (0.3f + 0.7f * u3)};
      } else {
        const float u1 = uniform(world.rng);
        const float u2 = uniform(world.rng);
        v = {how.velocity.x + e * (2 * u1 - 1), how.velocity.y + 0.5f * e * (2 * u2 - 1) - lift};
      }
      const float u = uniform(world.rng);
      float x = cx + 2 * (2 * u - 1);
      const CornerProfile at = corner_profile(rect, r, x);
      const float u2 = uniform(world.rng);
      float y = top + at.drop - 1 - u2 * hmax * at.factor;
      if (source && y > top - 1) {
        // Over a rounded corner the clump would start inside the window: put it beside it.
        const bool right = 2 * x > left + static_cast<float>(rect.r);
        const CornerProfile& end = right ? right_end : left_end;
        x = right ? static_cast<float>(rect.r) + 0.5f : left - 0.5f;
        y = top + end.drop - 1 - u2 * hmax * end.factor;
      }
      const std::size_t before = world.particles.size();
      spawn_clump(world, x, y, v.x, v.y, a);
      if (source && world.particles.size() > before) {
        Particle& p = world.particles.back();
        p.source_window = *source;
        p.grace = SHED_GRACE;
        p.depth = behind_window(world, *source);
      }
    }
  }
  move_back_new_particles(world, first);
}

}  // namespace korvel
