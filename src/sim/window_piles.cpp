#include "sim/window_piles.h"

#include <cmath>

#include "sim/figures.h"
#include "sim/icicles.h"
#include "sim/shedding.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Windows narrower than this carry no snow.
constexpr std::int32_t NARROWEST_PILE = 4;
// Icicles closer than this to the right edge of a narrowed window fall.
constexpr float ICICLE_EDGE_ROOM = 3;

// Touching edges do not overlap.
bool overlap(const Rect& a, const Rect& w) { return a.l < w.r && w.l < a.r && a.t < w.b && w.t < a.b; }

// Stretching repeats columns, shrinking drops them: new[i] takes the nearest old column at or
// left of the same relative position. `old` is working room for the heights before.
void resample(std::vector<float>& heights, std::size_t n, std::vector<float>& old) {
  old.assign(heights.begin(), heights.end());
  heights.assign(n, 0.0f);
  if (old.empty()) return;
  for (std::size_t i = 0; i < n; ++i) heights[i] = old[i * old.size() / n];
}

}  // namespace

float surface_depth_for(int n) {
  const float half_power = std::ldexp(1.0f, -n);  // 0.5^n, exact
  return (0.5f * half_power + 0.3f) + 0.001f;
}

std::optional<float> window_surface_depth(const World& world, std::uint64_t window) {
  for (const Surface& s : world.surfaces) {
    if (s.window == window) return s.depth;
  }
  return std::nullopt;
}

float depth_behind_window(const World& world, std::uint64_t window) {
  const std::optional<float> depth = window_surface_depth(world, window);
  return depth ? *depth - 0.002f : 0.5f;
}

void update_surfaces(World& world, const FrameInput& input) {
  const std::vector<DesktopWindow>& windows = input.windows;
  world.windows.clear();
  for (const DesktopWindow& w : windows) world.windows.push_back({w.hwnd, w.frame});

  // The same windows over the same screen give the same surfaces: the overlapping pairs are met
  // again only after the scan changed the windows.
  WindowIndex& ix = world.window_index;
  if (ix.surfaces_from == windows && ix.surfaces_screen == world.screen && ix.surfaces_made == world.surfaces) return;
  world.surfaces.clear();
  for (std::size_t k = 0; k < windows.size(); ++k) {
    const DesktopWindow& w = windows[k];
    if (!w.top || w.frame.t <= world.screen.t + 2) continue;
    // A window without the top flag in front (a maximised one) hides the whole window top;
    // every overlapping window in front pushes it one layer back.
    bool hidden = false;
    int n = 0;
    for (std::size_t j = 0; j < k && !hidden; ++j) {
      if (!overlap(windows[j].frame, w.frame)) continue;
      if (!windows[j].top) hidden = true;
      ++n;
    }
    if (!hidden) world.surfaces.push_back({w.frame, w.hwnd, surface_depth_for(n)});
  }
  ix.surfaces_from = windows;
  ix.surfaces_screen = world.screen;
  ix.surfaces_made = world.surfaces;
}

void update_window_piles(World& world, const FrameInput& input) {
  // Window speeds come from real time: a frame slower than the step's cap must not make a
  // steady drag look like a fling.
  if (input.dt > 0 && std::isfinite(input.dt)) world.motion_time += input.dt;
  PileEvents& events = world.pile_scratch.events;
  for (auto& [hwnd, pile] : world.piles) pile.seen = 0;
  for (const DesktopWindow& w : input.windows) {
    const Rect& r = w.frame;
    if (!w.top || static_cast<std::int64_t>(r.r) - r.l < NARROWEST_PILE) continue;
    const std::size_t n = static_cast<std::size_t>((static_cast<std::int64_t>(r.r) - r.l) / 2);
    auto [it, made] = world.piles.try_emplace(w.hwnd);
    Pile& pile = it->second;
    if (made) {
      pile.heights.assign(n, 0.0f);
      pile.icicles.reserve(ICICLE_ROOM);  // so that icicles growing later allocate nothing
      pile.rect = r;
    }
    pile.seen = 1;
    const bool resized = pile.heights.size() != n;
    if (resized) resample(pile.heights, n, world.pile_scratch.old_heights);
    pile.prev_top = static_cast<float>(pile.rect.t);
    pile.prev_left = static_cast<float>(pile.rect.l);
    pile.rect = r;
    if (resized) {
      // Icicles no longer under a narrowed window fall; the others keep their order. Nothing
      // else in this loop draws a number (the motion only queues events), so falling here or
      // after every window is met comes to the same.
      const float limit = static_cast<float>(r.r - r.l) - ICICLE_EDGE_ROOM;
      std::vector<Icicle>& cut = world.pile_scratch.cut_icicles;
      cut.clear();
      std::erase_if(pile.icicles, [&](const Icicle& ice) {
        if (!(ice.root_x > limit)) return false;
        cut.push_back(ice);
        return true;
      });
      if (!cut.empty()) drop_icicles(world, static_cast<float>(r.l), static_cast<float>(r.b), cut, {0, 0});
    }
    track_window_motion(world, w.hwnd, pile, world.motion_time, events);
  }
  carry_out_pile_events(world, events);
}

void drop_vanished_piles(World& world) {
  const float s = world.scale;
  for (auto it = world.piles.begin(); it != world.piles.end();) {
    if (it->second.seen != 0) {
      ++it;
      continue;
    }
    const std::uint64_t hwnd = it->first;
    Pile pile = std::move(it->second);
    it = world.piles.erase(it);
    shed_pile(world, std::nullopt, pile.rect, world.corner_radius, pile.heights, {1, {0, 20 * s}, 18 * s, true});
    drop_icicles(world, static_cast<float>(pile.rect.l), static_cast<float>(pile.rect.b), pile.icicles, {0, 30 * s});
    dissolve_window_groups(world, hwnd, 0, 20 * s, 70 * s);  // its snowmen tumble down with it
  }
}

}  // namespace korvel
