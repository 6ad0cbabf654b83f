/*
 * Replaces every ground pile when the monitor list changes, then repairs the figure groups against
 * the new piles. The repair has to come last because it checks keys against the new pile count.
 * Groups that are dropped hand over their member ids first, so their figures can be turned loose
 * afterwards.
 */
#include "sim/ground.h"

#include <algorithm>

#include "sim/sim.h"

namespace korvel {

namespace {

// Ground groups lose their footing when the ground piles are rebuilt: idle ones fall apart,
// walking ones keep going on the first monitor when theirs is gone.
void fix_ground_groups(World& world) {
  const std::uint64_t n = world.ground_piles.size();
  std::vector<std::uint32_t> falling;
  std::erase_if(world.figure_groups, [&](FigureGroup& g) {
    // The hop target is tested before the support, because a group standing on something else may
    // be on its way to the ground.
    if (g.state == GroupState::Hopping && g.hop_kind == SupportKind::Ground && g.hop_key >= n) g.hop_key = 0;
    if (g.support_kind != SupportKind::Ground) return false;
    if (n == 0 || g.state == GroupState::Idle) {
      falling.insert(falling.end(), g.members.begin(), g.members.end());
      return true;
    }
    if (g.support_key >= n) g.support_key = 0;
    return false;
  });
  for (Figure& f : world.figures) {
    if (std::find(falling.begin(), falling.end(), f.id) != falling.end()) f.state = FigureState::Loose;
  }
}

}  // namespace

Rect bounding_screen(std::span<const Monitor> monitors) {
  if (monitors.empty()) return {};
  Rect r = monitors.front().rect;
  for (const Monitor& m : monitors) {
    r.l = std::min(r.l, m.rect.l);
    r.t = std::min(r.t, m.rect.t);
    r.r = std::max(r.r, m.rect.r);
    r.b = std::max(r.b, m.rect.b);
  }
  return r;
}

void sync_ground(World& world, const std::vector<Monitor>& monitors) {
  if (monitors == world.monitors) return;
  world.monitors = monitors;
  world.ground_piles.clear();
  for (const Monitor& m : monitors) {
    GroundPile g;
    // A 1920 px wide monitor gets 960 columns; one narrower than 2 px still gets one.
    const std::int32_t columns = std::max((m.rect.r - m.rect.l) / 2, 1);
    g.heights.assign(static_cast<std::size_t>(columns), 0.0f);
    g.origin = m.rect.l;
    g.base = m.work.b;
    world.ground_piles.push_back(std::move(g));
  }
  world.screen = bounding_screen(monitors);
  fix_ground_groups(world);
}

}  // namespace korvel
