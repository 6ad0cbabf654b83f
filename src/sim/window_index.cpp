#include "sim/window_index.h"

#include <algorithm>
#include <cmath>

#include "sim/sim.h"
#include "sim/window_piles.h"

namespace korvel {

namespace {

// Aim at no more than this many cells along the longer side, and no cell smaller than this.
constexpr double CELLS_ALONG = 96;
constexpr double SMALLEST_CELL = 24;

std::int64_t cell_of(double v, double origin, double cell, std::int64_t count) {
  const double c = std::floor((v - origin) / cell);
  if (!(c >= 0 && c < static_cast<double>(count))) return -1;
  return static_cast<std::int64_t>(c);
}

// A rectangle [l, r) x [t, b) as a range of cells; a point with l <= x < r (as floats) lies in a
// column from the first to the last, the last reaching r itself in case x rounds up to it.
struct CellSpan {
  std::int64_t c0, c1, r0, r1;
};

CellSpan span_of(const RectGrid& g, const Rect& r, bool one_row) {
  const auto col = [&](double v) { return static_cast<std::int64_t>(std::floor((v - g.left) / g.cell)); };
  const auto row = [&](double v) { return static_cast<std::int64_t>(std::floor((v - g.top) / g.cell)); };
  CellSpan s{col(r.l), col(r.r), row(r.t), one_row ? row(r.t) : row(r.b)};
  s.c1 = std::min(s.c1, g.cols - 1);
  s.r1 = std::min(s.r1, g.rows - 1);
  return s;
}

bool holds_points(const Rect& r) { return r.l < r.r && r.t < r.b; }

// Sorts the rectangles into a grid over their bounding box; a rectangle that can hold no point
// is left out. With one_row, a rectangle sits in the row of its top alone (the runs, queried by
// their base line).
void build_grid(RectGrid& g, std::span<const Rect> rects, bool one_row) {
  g.cols = g.rows = 0;
  g.start.assign(1, 0);
  g.items.clear();
  std::int64_t l = 0, t = 0, r = 0, b = 0;
  bool any = false;
  for (const Rect& rc : rects) {
    if (!holds_points(rc)) continue;
    l = any ? std::min<std::int64_t>(l, rc.l) : rc.l;
    t = any ? std::min<std::int64_t>(t, rc.t) : rc.t;
    r = any ? std::max<std::int64_t>(r, rc.r) : rc.r;
    b = any ? std::max<std::int64_t>(b, rc.b) : rc.b;
    any = true;
  }
  if (!any) return;
  g.left = static_cast<double>(l);
  g.top = static_cast<double>(t);
  g.cell = std::max(SMALLEST_CELL, std::ceil(static_cast<double>(std::max(r - l, b - t) + 1) / CELLS_ALONG));
  // One more column and row than the box needs, for the right and bottom edges themselves.
  g.cols = static_cast<std::int64_t>(std::floor(static_cast<double>(r - l) / g.cell)) + 1;
  g.rows = static_cast<std::int64_t>(std::floor(static_cast<double>(b - t) / g.cell)) + 1;
  const std::size_t cells = static_cast<std::size_t>(g.cols * g.rows);
  g.start.assign(cells + 1, 0);
  for (const Rect& rc : rects) {
    if (!holds_points(rc)) continue;
    const CellSpan s = span_of(g, rc, one_row);
    for (std::int64_t y = s.r0; y <= s.r1; ++y) {
      for (std::int64_t x = s.c0; x <= s.c1; ++x) ++g.start[static_cast<std::size_t>(y * g.cols + x) + 1];
    }
  }
  for (std::size_t c = 0; c < cells; ++c) g.start[c + 1] += g.start[c];
  g.items.resize(g.start[cells]);
  g.fill.assign(g.start.begin(), g.start.end() - 1);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (!holds_points(rects[i])) continue;
    const CellSpan s = span_of(g, rects[i], one_row);
    for (std::int64_t y = s.r0; y <= s.r1; ++y) {
      for (std::int64_t x = s.c0; x <= s.c1; ++x) {
        g.items[g.fill[static_cast<std::size_t>(y * g.cols + x)]++] = static_cast<std::uint32_t>(i);
      }
    }
  }
}

}  // namespace

std::int64_t grid_col(const RectGrid& g, double x) { return cell_of(x, g.left, g.cell, g.cols); }
std::int64_t grid_row(const RectGrid& g, double y) { return cell_of(y, g.top, g.cell, g.rows); }

RowRange grid_rows(const RectGrid& g, double lo, double hi) {
  if (!(lo <= hi) || g.rows == 0) return {0, -1};
  const double r0 = std::floor((lo - g.top) / g.cell), r1 = std::floor((hi - g.top) / g.cell);
  if (r1 < 0 || r0 >= static_cast<double>(g.rows)) return {0, -1};
  return {r0 < 0 ? 0 : static_cast<std::int64_t>(r0), std::min(static_cast<std::int64_t>(r1), g.rows - 1)};
}

std::span<const std::uint32_t> grid_items_at(const RectGrid& g, float x, float y) {
  const std::int64_t c = grid_col(g, x), r = grid_row(g, y);
  if (c < 0 || r < 0) return {};
  return grid_cell(g, c, r);
}

void refresh_window_index(World& world) {
  WindowIndex& ix = world.window_index;
  const bool surfaces_changed = ix.surfaces != world.surfaces;
  if (surfaces_changed) {
    ix.surfaces = world.surfaces;
    std::vector<Rect>& rects = ix.rects;
    rects.clear();
    for (const Surface& s : world.surfaces) rects.push_back(s.rect);
    build_grid(ix.surface_grid, rects, false);
  }
  if (surfaces_changed || ix.runs != world.pile_runs) {
    ix.runs = world.pile_runs;
    std::vector<Rect>& rects = ix.rects;
    rects.clear();
    ix.run_depth.clear();
    for (const PileRun& run : world.pile_runs) {
      rects.push_back({run.x0, run.base, run.x1, run.base + 1});
      ix.run_depth.push_back(run.kind == RunKind::Window ? window_surface_depth(world, run.key).value_or(1.0f) : 1.0f);
    }
    build_grid(ix.run_grid, rects, true);
  }
  if (surfaces_changed || ix.runs_ranked != ix.runs || ix.ranked_windows != world.windows) {
    ix.ranked_windows = world.windows;
    ix.runs_ranked = ix.runs;
    const auto rank_of = [&](std::uint64_t hwnd) {
      for (std::size_t i = 0; i < world.windows.size(); ++i)
        if (world.windows[i].hwnd == hwnd) return i;
      return WindowIndex::NO_RANK;
    };
    ix.surface_rank.clear();
    for (const Surface& s : world.surfaces) ix.surface_rank.push_back(rank_of(s.window));
    ix.run_rank.clear();
    for (const PileRun& run : world.pile_runs)
      ix.run_rank.push_back(run.kind == RunKind::Window ? rank_of(run.key) : WindowIndex::NO_RANK);
  }
  ix.current = true;
}

void end_window_index(World& world) { world.window_index.current = false; }

}  // namespace korvel
