#include "sim/relax.h"

#include <algorithm>
#include <array>
#include <span>
#include <cmath>
#include <limits>

#include "core/pi.h"
#include "sim/column_max.h"
#include "sim/corner.h"
#include "sim/landing.h"
#include "sim/point_in.h"
#include "sim/sim.h"

namespace korvel {

namespace {

constexpr float DEG = PI / 180;
// A window whose bottom is nearer the ground than this (times s) shelters the snow under it.
constexpr float SHELTER_HEIGHT = 60;
// A full ground pile (26 s) melts in 600 s.
constexpr float MELT_PER_SECOND = 26.0f / 600.0f;
// Relaxation passes per second of simulated time, and at most in one frame.
constexpr float PASSES_PER_SECOND = 60;
constexpr int MAX_PASSES = 4;
// A window pile's end column above this (times s) spills; the end columns keep a wedge up to
// SPILL_KEEP (times s) over SPILL_WIDTH (times s) columns, at most MAX_SPILL_COLUMNS.
constexpr float SPILL_ABOVE = 9, SPILL_KEEP = 4.5f, SPILL_WIDTH = 5;
constexpr std::size_t MAX_SPILL_COLUMNS = 64, MAX_SPILL_FRAGMENTS = 4;

// Marks the ground columns under windows standing on or just above the ground line, narrowed by
// their rounded corners.
void mark_cover(const World& world, const GroundPile& g, std::vector<std::uint8_t>& cover) {
  const std::int64_t count = static_cast<std::int64_t>(g.heights.size());
  cover.assign(g.heights.size(), 0);
  const float shelter = SHELTER_HEIGHT * world.scale;
  for (const Surface& s : world.surfaces) {
    const Rect& r = s.rect;
    if (!(r.t < g.base && static_cast<float>(r.b) > static_cast<float>(g.base) - shelter)) continue;
    const std::int64_t inset =
        to_int<std::int64_t>(std::min(static_cast<double>(world.corner_radius), (static_cast<double>(r.r) - r.l) / 2));
    const std::int64_t from = std::max<std::int64_t>((static_cast<std::int64_t>(r.l) - g.origin + inset) / 2, 0);
    const std::int64_t to = std::min<std::int64_t>((static_cast<std::int64_t>(r.r) - inset - g.origin) / 2, count);
    for (std::int64_t c = from; c < to; ++c) cover[static_cast<std::size_t>(c)] = 1;
  }
}

// No neighbour pair of h[0..n) steeper than the limit: a pass would move nothing, nor would
// any pass after it.
bool steps_within(const float* h, std::size_t n, const ReposeSteps& steps) {
  // Blocks of pairs without a branch inside, so that the comparisons run side by side.
  constexpr std::size_t BLOCK = 16;
  std::size_t i = 1;
  for (; i + BLOCK <= n; i += BLOCK) {
    bool steep = false;
    for (std::size_t k = 0; k < BLOCK; ++k) steep |= std::fabs(h[i + k - 1] - h[i + k]) > steps.limit;
    if (steep) return false;
  }
  for (; i < n; ++i) {
    if (std::fabs(h[i - 1] - h[i]) > steps.limit) return false;
  }
  return true;
}

// steps_within for a whole pile, read once: also gives its highest column for the later
// phases of the frame. A step is too steep exactly when the steepest one is.
bool steps_within_and_highest(const float* h, std::size_t n, const ReposeSteps& steps, float& highest) {
  return !(steepest_step(h, n, highest) > steps.limit);
}

}  // namespace

ReposeSteps repose_steps(float repose_angle, float slide_angle) {
  const float settle = std::isnan(repose_angle) ? slide_angle : std::min(slide_angle, repose_angle);
  return {2 * std::tan(repose_angle * DEG), 2 * std::tan(settle * DEG)};
}

void relax_pass(float* h, std::size_t n, const ReposeSteps& steps, bool left_to_right) {
  if (n < 2) return;
  const auto pair = [&](std::size_t i) {
    const float diff = h[i - 1] - h[i];
    if (!(std::fabs(diff) > steps.limit)) return;
    const float m = (std::fabs(diff) - steps.rest) / 2 * (diff > 0 ? 1.0f : -1.0f);
    h[i - 1] -= m;
    h[i] += m;
  };
  if (left_to_right) {
    for (std::size_t i = 1; i < n; ++i) pair(i);
  } else {
    for (std::size_t i = n - 1; i >= 1; --i) pair(i);
  }
}

void relax_ground_piles(World& world) {
  const int passes = world.relax_clock.passes;
  const ReposeSteps steps = repose_steps(world.physics.repose_angle, world.physics.slide_angle);
  std::vector<std::uint8_t>& cover = world.pile_scratch.cover;
  for (std::size_t i = 0; i < world.ground_piles.size(); ++i) {
    GroundPile& g = world.ground_piles[i];
    if (i < world.monitors.size() && centre_in_any(world.paused, world.monitors[i].rect)) continue;
    if (g.heights.size() < 2) continue;
    mark_cover(world, g, cover);
    // Each maximal uncovered stretch of two or more columns relaxes on its own.
    std::size_t a = 0;
    while (a < cover.size()) {
      std::size_t b = a;
      while (b < cover.size() && cover[b] == cover[a]) ++b;
      if (cover[a] == 0 && b - a >= 2 && passes > 0 && !steps_within(g.heights.data() + a, b - a, steps)) {
        for (int p = 0; p < passes; ++p) relax_pass(g.heights.data() + a, b - a, steps, world.relax_clock.left_to_right);
      }
      a = b;
    }
  }
}

bool piles_settled(const World& world) {
  const ReposeSteps steps = repose_steps(world.physics.repose_angle, world.physics.slide_angle);
  const float spill = SPILL_ABOVE * world.scale;
  for (const auto& [hwnd, pile] : world.piles) {
    if (top_centre_in_any(world.paused, pile.rect)) continue;
    const std::vector<float>& h = pile.heights;
    if (h.size() < 2) continue;
    if (!steps_within(h.data(), h.size(), steps) || h.front() > spill || h.back() > spill) return false;
  }
  std::vector<std::uint8_t> cover;
  for (std::size_t i = 0; i < world.ground_piles.size(); ++i) {
    const GroundPile& g = world.ground_piles[i];
    if (i < world.monitors.size() && centre_in_any(world.paused, world.monitors[i].rect)) continue;
    if (g.heights.size() < 2) continue;
    mark_cover(world, g, cover);
    for (std::size_t a = 0; a < cover.size();) {
      std::size_t b = a;
      while (b < cover.size() && cover[b] == cover[a]) ++b;
      if (cover[a] == 0 && b - a >= 2 && !steps_within(g.heights.data() + a, b - a, steps)) return false;
      a = b;
    }
  }
  return true;
}

void melt_piles(World& world) {
  if (!world.melt) return;
  world.pile_scratch.crests.clear();  // a thaw's frames take the icicles' sums
  const float q = MELT_PER_SECOND * world.scale * world.dt;
  const auto melt = [q](std::vector<float>& heights) {
    for (float& h : heights) h = std::max(h - q, 0.0f);
  };
  for (auto& [hwnd, pile] : world.piles) {
    const Rect& r = pile.rect;
    if (top_centre_in_any(world.paused, r)) continue;
    melt(pile.heights);
  }
  for (std::size_t i = 0; i < world.ground_piles.size(); ++i) {
    if (i < world.monitors.size() && centre_in_any(world.paused, world.monitors[i].rect)) continue;
    melt(world.ground_piles[i].heights);
  }
}

void advance_relax_clock(World& world) {
  RelaxClock& clock = world.relax_clock;
  // Passes are owed at 60 a second of simulated time, whatever the frame rate; the small margin
  // keeps a frame of exactly 1/60 s from falling short by rounding.
  const float owed = clock.carry + PASSES_PER_SECOND * world.dt + 1e-3f;
  const int passes = std::min(static_cast<int>(std::floor(owed)), MAX_PASSES);
  clock.carry = std::min(owed - 1e-3f - static_cast<float>(passes), 1.0f);
  clock.passes = passes;
  if (passes > 0) clock.left_to_right = !clock.left_to_right;
}

void relax_window_piles(World& world) {
  advance_relax_clock(world);
  const RelaxClock& clock = world.relax_clock;
  const ReposeSteps steps = repose_steps(world.physics.repose_angle, world.physics.slide_angle);
  const float s = world.scale, r = world.corner_radius;
  std::vector<EndSpill>& spills = world.pile_scratch.end_spills;
  spills.clear();
  // Each pile's highest column as the passes leave it, for the icicles (unknown: infinity). The
  // spills and the melt between only lower the snow.
  std::vector<float>& crests = world.pile_scratch.crests;
  crests.assign(world.piles.size(), std::numeric_limits<float>::infinity());
  std::size_t at = 0;
  for (auto& [hwnd, pile] : world.piles) {
    float& crest = crests[at++];
    const Rect& rect = pile.rect;
    if (top_centre_in_any(world.paused, rect)) continue;
    std::vector<float>& h = pile.heights;
    const std::size_t n = h.size();
    if (n < 2) continue;
    // A settled pile (most, and every bare one) is left as the passes would leave it.
    if (!steps_within_and_highest(h.data(), n, steps, crest) && clock.passes > 0) {
      for (int p = 0; p < clock.passes; ++p) relax_pass(h.data(), n, steps, clock.left_to_right);
      crest = highest_column(h);
    }
    for (const bool at_left : {true, false}) {
      const std::size_t end_column = at_left ? 0 : n - 1;
      if (!(h[end_column] > SPILL_ABOVE * s)) continue;
      // The end columns may keep a wedge rising from 2.25 s at the edge to 4.5 s inward.
      const std::size_t w = std::max<std::size_t>(
          std::min<std::size_t>({static_cast<std::size_t>(std::max(0L, std::lround(SPILL_WIDTH * s))), n, MAX_SPILL_COLUMNS}), 1);
      std::array<float, MAX_SPILL_COLUMNS> old{};
      float total = 0;
      for (std::size_t j = 0; j < w; ++j) {
        float& hj = h[at_left ? j : n - 1 - j];
        const float cap = (0.5f + 0.5f * static_cast<float>(j) / static_cast<float>(w)) * SPILL_KEEP * s;
        old[j] = hj;
        const float excess = std::max(hj - cap, 0.0f);
        hj -= excess;
        total += excess;
      }
      if (!(total > 0)) continue;
      const std::size_t m = std::min<std::size_t>(
          {std::max<std::size_t>(static_cast<std::size_t>(std::ceil(total / (14 * s * s))), 2), w, MAX_SPILL_FRAGMENTS});
      std::array<float, MAX_SPILL_FRAGMENTS> buffer{};
      const std::span<float> amounts(buffer.data(), m);
      fragment_sizes(world, total, amounts);
      const float dir = at_left ? -1.0f : 1.0f;
      const float xe = at_left ? static_cast<float>(rect.l) : static_cast<float>(rect.r) - 1;
      const float x_out = xe + 0.5f + dir * (0.5f * s + 0.5f);
      const CornerProfile edge = corner_profile(rect, r, xe);
      const float y_end = static_cast<float>(rect.t) + edge.drop - old[0] * edge.factor / 2 - 0.5f;
      for (std::size_t i = 0; i < m; ++i) {
        const float u = uniform(world.rng);
        const std::size_t j = std::min(static_cast<std::size_t>(to_int<std::int64_t>((u + static_cast<float>(i)) /
                                                                                   static_cast<float>(m) * static_cast<float>(w))),
                                       w - 1);
        const std::size_t column = at_left ? j : n - 1 - j;
        const float xc = static_cast<float>(rect.l) + 2 * static_cast<float>(column) + 1;
        const CornerProfile at = corner_profile(rect, r, xc);
        const float yj = static_cast<float>(rect.t) + at.drop - old[j] * at.factor / 2 - 0.5f;
        const bool over_corner = yj > static_cast<float>(rect.t) - 1;
        const float uv = uniform(world.rng);
        spills.push_back({over_corner ? x_out : xc, over_corner ? y_end : yj, dir * (30 + 25 * uv) * s, amounts[i]});
      }
    }
  }
}

void spawn_end_spills(World& world) {
  std::vector<EndSpill>& spills = world.pile_scratch.end_spills;
  for (const EndSpill& e : spills) spawn_clump(world, e.x, e.y, e.vx, 0, e.amount);
  spills.clear();
}

}  // namespace korvel
