/*
 * Takes snow out of a pile's height list and puts it into the air as clumps: a share of every
 * column, whole columns pushed past an end, or runs that give way. Each path notes the particle
 * count, lowers heights, splits the removed snow evenly among the clumps it spawns, and last
 * passes the noted index to move_back_new_particles. A column is 2 px wide, y grows downwards, and
 * amounts too small for a clump vanish. The draws advance the World's shared generator, so adding
 * or reordering one changes everything drawn later from the same seed.
 */
#include "sim/shedding.h"

#include <algorithm>
#include <cmath>

#include "core/hash.h"
#include "sim/corner.h"
#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Clumps a pair of columns breaks into at most, and the snow of one clump (times s).
constexpr int MAX_SHED_CLUMPS = 8;
// shift_pile divides by this too, so a change alters how both thrown and slid snow breaks up.
constexpr float SHED_CLUMP_SNOW = 5;
// Above this spread (times s) the window's own velocity is scattered instead of added to.
constexpr float WILD_SPREAD = 500;
// Seconds a thrown clump keeps clear of its own window; a clump slid over the end, less.
constexpr float SHED_GRACE = 0.6f;
constexpr float SHIFT_GRACE = 0.3f;
// Clumps one column slid over the end breaks into at most.
constexpr int MAX_SHIFT_CLUMPS = 4;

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
      // The height drops before the size test below, so snow too thin for a clump still leaves the
      // pile.
      heights[c] -= taken;
      sum += taken;
      hmax = std::max(hmax, before);
    }
    if (sum <= 0.05f || hmax < s) continue;  // too little to make a clump of: lost
    // With s = 1, a sum of 18 gives ceil(3.6) = 4 clumps of 4.5 each; a sum of 60 would need 12,
    // so the cap makes 8 clumps of 7.5 and no snow is lost to it.
    const int k = std::clamp(static_cast<int>(std::ceil(sum / (SHED_CLUMP_SNOW * s))), 1, MAX_SHED_CLUMPS);
    const float a = sum / static_cast<float>(k);
    const float cx = left + 2 * static_cast<float>(i) + 2;
    for (int j = 0; j < k; ++j) {
      Vec2 v;
      // A wild throw keeps 70 to 110 % of the sideways and 30 to 100 % of the vertical velocity,
      // adds up to a quarter of the spread sideways, and gets no lift.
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
      // The start lies at a random level within the height the snow had before the taking,
      // measured from the corner-lowered edge. With a drop of 6 and a scaled height of 10, u2 =
      // 0.7 gives top - 2, which stays, while u2 = 0.5 gives top, which is moved beside the
      // window.
      float y = top + at.drop - 1 - u2 * hmax * at.factor;
      if (source && y > top - 1) {
        // Over a rounded corner the clump would start inside the window: put it beside it.
        const bool right = 2 * x > left + static_cast<float>(rect.r);
        const CornerProfile& end = right ? right_end : left_end;
        x = right ? static_cast<float>(rect.r) + 0.5f : left - 0.5f;
        y = top + end.drop - 1 - u2 * hmax * end.factor;
      }
      Particle* p = spawn_clump(world, x, y, v.x, v.y, a);
      if (source && p) {
        p->source_window = *source;
        p->grace = SHED_GRACE;
        p->depth = depth_behind_window(world, *source);
      }
    }
  }
  move_back_new_particles(world, first);
}

void shift_pile(World& world, std::uint64_t window, const Rect& rect, std::vector<float>& heights, std::int32_t k,
                float vx, float vy) {
  const float s = world.scale, r = world.corner_radius;
  const std::size_t n = heights.size();
  if (n == 0 || k == 0) return;
  const std::size_t first = world.particles.size();
  const float left = static_cast<float>(rect.l), right = static_cast<float>(rect.r), top = static_cast<float>(rect.t);
  // Widening k before abs keeps the most negative 32-bit value defined. The limit n stops the loop
  // once every original column has been pushed out.
  const std::size_t m = std::min<std::size_t>({static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(k))), n, 12});
  const float off = r >= 1 ? 0.5f : 1.0f;
  const float depth = depth_behind_window(world, window);
  const int corner_pixels = static_cast<int>(std::ceil(r));
  for (std::size_t rep = 0; rep < m; ++rep) {
    float h;
    float xe, xo, inward;
    if (k > 0) {
      h = heights.back();
      // The ranges overlap, so the copy must run from the back here and from the front in the
      // other branch. Heights 3, 7, 9 with k = 1 become 0, 3, 7 and 9 falls.
      std::copy_backward(heights.begin(), heights.end() - 1, heights.end());
      heights.front() = 0;
      xe = right - 1;
      xo = right + off;
      inward = -1;
    } else {
      h = heights.front();
      std::copy(heights.begin() + 1, heights.end(), heights.begin());
      heights.back() = 0;
      xe = left;
      xo = left - off;
      inward = 1;
    }
    if (h < s) continue;  // too little to fall as a clump: lost
    const CornerProfile edge = corner_profile(rect, r, xe);
    const float ys = top + edge.drop, hf = h * edge.factor;
    const int c = std::clamp(static_cast<int>(std::ceil(h / (SHED_CLUMP_SNOW * s))), 1, MAX_SHIFT_CLUMPS);
    const float a = h / static_cast<float>(c);
    for (int j = 0; j < c; ++j) {
      // Levels are the middles of equal slices: three clumps sit at 1/6, 1/2 and 5/6 of the
      // height. The lowest stays beside the window, as do higher ones for which the search below
      // finds no place.
      const float q = (static_cast<float>(j) + 0.5f) / static_cast<float>(c);
      float x = xo, y = ys - 1 - q * hf;
      if (r >= 1 && j > 0) {
        // Higher clumps sit on the snow over the corner, the first pixel inward that holds them.
        const float yt = top - 1 - q * h;
        float px = xe;
        for (int step = 0; step < corner_pixels; ++step, px += inward) {
          const float dx = px - left;
          // Two pixels share a column, so an offset of 7 reads column 3. In a window narrower than
          // its corner the walk can pass the left end; the test keeps a negative offset from
          // becoming a huge unsigned index.
          const std::size_t ci = dx < -1 ? 0 : std::min(static_cast<std::size_t>(to_int<std::int64_t>(dx) / 2), n - 1);
          float hh = std::min(heights[ci], h);
          // Counting the snow lower than it is (10 as 7.8, 20 as 17.6 at s = 1) makes the search
          // go further inward before it accepts a pixel.
          hh -= std::min(0.22f * hh, 2.4f * s);
          const CornerProfile at = corner_profile(rect, r, px);
          if (top + at.drop - at.factor * hh <= yt) {
            x = px + 0.5f;
            y = yt;
            break;
          }
        }
      }
      // Both draws are named before the call because C++ does not fix the order in which arguments
      // are evaluated.
      const float u1 = uniform(world.rng);
      const float u2 = uniform(world.rng);
      if (Particle* p = spawn_clump(world, x, y, vx + 20 * s * (2 * u1 - 1), vy - 20 * s * u2, a)) {
        p->source_window = window;
        p->grace = SHIFT_GRACE;
        p->depth = depth;
      }
    }
  }
  move_back_new_particles(world, first);
}

void break_pile(World& world, std::uint64_t window, const Rect& rect, std::vector<float>& heights, float ay,
                float threshold, Vec2 old_velocity) {
  const float s = world.scale, r = world.corner_radius;
  const float scatter = world.physics.scatter, clumping = world.physics.clumping;
  const std::size_t n = heights.size();
  const std::size_t first = world.particles.size();
  const float left = static_cast<float>(rect.l), top = static_cast<float>(rect.t);
  const float right = static_cast<float>(rect.r);
  const std::uint64_t seed = window * HASH_PHI;
  // A smooth value in [-1, 1] along the edge, one lattice cell per 12.5 s px, fixed per window.
  const auto noise = [&](float x) {
    const float g = x / (150 * s) * 12;
    const float i = std::floor(g);
    const float t = g - i;
    const std::int64_t ii = to_int<std::int64_t>(i);
    const float a = 2 * hash01(seed, ii) - 1;
    const float b = 2 * hash01(seed, ii + 1) - 1;
    // The weight t * t * (3 - 2t) is flat at both ends of a cell, so neighbouring cells join
    // without a kink.
    return a + (b - a) * t * t * (3 - 2 * t);
  };
  const CornerProfile left_end = corner_profile(rect, r, left);
  const CornerProfile right_end = corner_profile(rect, r, std::max(right - 1, left));
  const float depth = depth_behind_window(world, window);

  std::size_t k = 0;
  while (k < n) {
    const float u = uniform(world.rng);
    const float u2 = uniform(world.rng);
    // The added 2 guarantees progress even when the product rounds down to 0. At clumping 1 a run
    // has 2 to 15 columns, mostly short ones since two draws are multiplied: 0.5 and 0.5 give 3 +
    // 2 = 5. The row's end may cut it shorter.
    const std::size_t end = std::min(k + static_cast<std::size_t>(to_int<std::int64_t>(std::floor(14 * clumping * u * u2))) + 2, n);
    // One sample at the run's first column decides for the whole run. With scatter 0.5 and
    // threshold 1000, noise -1 lowers the strength to 500, so a jolt of 700 breaks it; at noise 0
    // it holds.
    if ((1 + scatter * noise(left + 2 * static_cast<float>(k))) * threshold > ay) {
      k = end;
      continue;
    }
    const float c1 = uniform(world.rng);
    const float c2 = uniform(world.rng);
    // The whole run shares this velocity, so its clumps stay together as they fall. The floor of
    // 0.2 avoids a division by zero and limits the vertical scatter to 125 s px/s.
    const Vec2 cv{old_velocity.x + 3 * s * (2 * c1 - 1), old_velocity.y + (25 * s / std::max(clumping, 0.2f)) * (2 * c2 - 1)};
    const float width = 2 * static_cast<float>(end - k);
    for (std::size_t c = k; c < end; ++c) {
      const float w = heights[c];
      heights[c] = 0;
      if (w < s) continue;  // lost
      const float um = uniform(world.rng);
      const int m = std::clamp(static_cast<int>(std::ceil(w / ((1.9f + 1.6f * um) * s))), 1, MAX_SHED_CLUMPS);
      const float a = w / static_cast<float>(m);
      const float x0 = left + 2 * static_cast<float>(c) + 1;
      const CornerProfile at = corner_profile(rect, r, x0);
      const float d = top + at.drop, hf = w * at.factor;
      for (int i = 0; i < m; ++i) {
        const float uq = uniform(world.rng);
        // One random level in each of m equal slices covers the column from bottom to top without
        // gaps or heaps.
        const float q = (uq + static_cast<float>(i)) / static_cast<float>(m);
        float x = x0, y = d - 1 - q * hf;
        if (y > top - 1) {
          const bool at_right = 2 * x > left + right;
          const CornerProfile& end_values = at_right ? right_end : left_end;
          x = at_right ? right + 0.5f : left - 0.5f;
          y = top + end_values.drop - 1 - q * w * end_values.factor;
        }
        const float v1 = uniform(world.rng);
        const float v2 = uniform(world.rng);
        if (Particle* p = spawn_clump(world, x, y, cv.x + 1.5f * s * (2 * v1 - 1), cv.y + 9 * s * (2 * v2 - 1), a)) {
          p->radius = std::max(p->radius, 0.6f * w / static_cast<float>(m));
          p->response = 1;
          p->length = width;  // a slab: it falls by half its width
          p->depth = depth;
        }
      }
    }
    k = end;
  }
  // This must follow the last spawn, or later clumps would start one frame's travel ahead.
  move_back_new_particles(world, first);
}

}  // namespace korvel
