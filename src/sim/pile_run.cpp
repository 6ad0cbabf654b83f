#include "sim/pile_run.h"

#include <algorithm>

#include "sim/sim.h"

namespace korvel {

namespace {

// Cuts [left, right) out of every interval it overlaps, keeping the pieces in order.
void cut_out(std::vector<RunSpan>& spans, std::int32_t left, std::int32_t right) {
  for (std::size_t i = 0; i < spans.size();) {
    const RunSpan s = spans[i];
    if (!(left < s.b && right > s.a)) {
      ++i;
      continue;
    }
    const bool keep_left = left > s.a;
    const bool keep_right = right < s.b;
    if (keep_left && keep_right) {
      spans[i] = {s.a, left};
      spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(i) + 1, RunSpan{right, s.b});
      i += 2;
    } else if (keep_left) {
      spans[i++] = {s.a, left};
    } else if (keep_right) {
      spans[i++] = {right, s.b};
    } else {
      spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// A window in front (index below k) reaching into the corner band beside x: snow hanging over
// that corner would hang into it.
bool corner_blocked(const std::vector<DesktopWindow>& windows, std::size_t k, std::int32_t top, std::int32_t m16,
                    std::int32_t band_l, std::int32_t band_r) {
  for (std::size_t j = 0; j < k; ++j) {
    const Rect& f = windows[j].frame;
    if (f.l < band_r && f.r > band_l && f.t < top + 4 && f.b > top - 2 - m16) return true;
  }
  return false;
}

}  // namespace

namespace {

// Whether the window runs laid out last are those these windows give: the same windows, screen,
// scale and piles give the same runs, so the windows in front of each are met again only after
// the scan changed the windows.
bool window_runs_kept(World& world, const std::vector<DesktopWindow>& windows) {
  WindowIndex& ix = world.window_index;
  ix.pile_keys.clear();
  for (const auto& [hwnd, pile] : world.piles) ix.pile_keys.push_back(hwnd);
  return ix.runs_from == windows && ix.runs_screen == world.screen && ix.runs_scale == world.scale &&
         ix.runs_piles == ix.pile_keys && world.pile_runs.size() >= ix.runs_made.size() &&
         std::equal(ix.runs_made.begin(), ix.runs_made.end(), world.pile_runs.begin());
}

}  // namespace

void lay_out_pile_runs(World& world, const std::vector<DesktopWindow>& windows) {
  if (window_runs_kept(world, windows)) {
    world.pile_runs.resize(world.window_index.runs_made.size());
    lay_out_ground_runs(world);
    return;
  }
  world.pile_runs.clear();
  const Rect& screen = world.screen;
  const std::int32_t m9 = to_int<std::int32_t>(9 * world.scale);
  const std::int32_t m16 = to_int<std::int32_t>(16 * world.scale);
  std::vector<RunSpan>& spans = world.run_spans;

  for (std::size_t k = 0; k < windows.size(); ++k) {
    const DesktopWindow& w = windows[k];
    const Rect& r = w.frame;
    const std::int32_t top = r.t;
    if (!w.top || !(screen.t + 2 < top && top < screen.b) || !world.piles.contains(w.hwnd)) continue;
    spans.clear();
    spans.push_back({std::max(r.l, screen.l), std::min(r.r, screen.r)});
    // Every window in front that spans this top line hides its part of it, whatever its flags.
    for (std::size_t j = 0; j < k && !spans.empty(); ++j) {
      const Rect& f = windows[j].frame;
      if (f.t < top && top <= f.b) cut_out(spans, f.l, f.r);
    }
    for (const RunSpan& s : spans) {
      if (s.b - s.a < 2) continue;
      PileRun run;
      run.kind = RunKind::Window;
      run.key = w.hwnd;
      run.base = top;
      run.x0 = s.a;
      run.x1 = s.b;
      run.origin = r.l;
      run.left_free = s.a == r.l && s.a > screen.l + m9 && !corner_blocked(windows, k, top, m16, s.a - m9, s.a);
      run.right_free = s.b == r.r && s.b < screen.r - m9 && !corner_blocked(windows, k, top, m16, s.b, s.b + m9);
      world.pile_runs.push_back(run);
    }
  }
  WindowIndex& ix = world.window_index;
  ix.runs_from = windows;
  ix.runs_screen = screen;
  ix.runs_scale = world.scale;
  ix.runs_piles = ix.pile_keys;
  ix.runs_made = world.pile_runs;
  lay_out_ground_runs(world);
}

void lay_out_ground_runs(World& world) {
  for (std::size_t i = 0; i < world.ground_piles.size(); ++i) {
    const GroundPile& g = world.ground_piles[i];
    PileRun run;
    run.kind = RunKind::Ground;
    run.key = i;
    run.base = g.base;
    run.x0 = g.origin;
    run.x1 = g.origin + 2 * static_cast<std::int32_t>(g.heights.size());
    run.origin = g.origin;
    world.pile_runs.push_back(run);
  }
}

const std::vector<float>* run_heights(const World& world, const PileRun& run) {
  if (run.kind == RunKind::Ground) {
    return run.key < world.ground_piles.size() ? &world.ground_piles[run.key].heights : nullptr;
  }
  auto it = world.piles.find(run.key);
  return it == world.piles.end() ? nullptr : &it->second.heights;
}

std::vector<float>* run_heights(World& world, const PileRun& run) {
  return const_cast<std::vector<float>*>(run_heights(static_cast<const World&>(world), run));
}

float column_height_at(const std::vector<float>* heights, std::int32_t origin, std::int32_t x) {
  const std::int64_t d = static_cast<std::int64_t>(x) - origin;
  if (!heights || d < -1) return 0;
  const std::int64_t c = d / 2;  // toward zero: x = origin - 1 reads column 0
  return static_cast<std::size_t>(c) < heights->size() ? (*heights)[static_cast<std::size_t>(c)] : 0.0f;
}

}  // namespace korvel
