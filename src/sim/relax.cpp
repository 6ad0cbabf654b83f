#include "sim/relax.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/point_in.h"
#include "sim/sim.h"

namespace korvel {

namespace {

constexpr float DEG = std::numbers::pi_v<float> / 180;
// A window whose bottom is nearer the ground than this (times s) shelters the snow under it.
constexpr float SHELTER_HEIGHT = 60;
// A full ground pile (26 s) melts in 600 s.
constexpr float MELT_PER_SECOND = 26.0f / 600.0f;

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

}  // namespace

int relax_passes(float dt) {
  const long passes = std::lround(60 * dt);
  return static_cast<int>(std::clamp(passes, 1L, 4L));
}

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
  const int passes = relax_passes(world.dt);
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
      if (cover[a] == 0 && b - a >= 2) {
        for (int p = 0; p < passes; ++p) relax_pass(g.heights.data() + a, b - a, steps, world.parity);
      }
      a = b;
    }
  }
}

void melt_piles(World& world) {
  if (!world.melt) return;
  const float q = MELT_PER_SECOND * world.scale * world.dt;
  const auto melt = [q](std::vector<float>& heights) {
    for (float& h : heights) h = std::max(h - q, 0.0f);
  };
  for (auto& [hwnd, pile] : world.piles) {
    const Rect& r = pile.rect;
    if (point_in_any(world.paused, static_cast<float>(r.l + (r.r - r.l) / 2), static_cast<float>(r.t))) continue;
    melt(pile.heights);
  }
  for (std::size_t i = 0; i < world.ground_piles.size(); ++i) {
    if (i < world.monitors.size() && centre_in_any(world.paused, world.monitors[i].rect)) continue;
    melt(world.ground_piles[i].heights);
  }
}

}  // namespace korvel
