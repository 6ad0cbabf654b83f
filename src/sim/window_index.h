// Where the windows are, for the tests of every particle and every flake against them: the
// window surfaces and the pile runs sorted into the cells of a coarse grid over the area they
// cover, so that a point meets only the windows near it. The grids are made again only when the
// surfaces or the runs differ from those they were made of, which is when the desktop scan
// changed the windows; between, every frame reuses them. A query visits in ascending list order
// exactly the items whose rectangle may hold the point, and the callers apply their own tests
// to those, so every answer is the one a walk over the whole list gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/geometry.h"
#include "sim/pile.h"
#include "sim/pile_run.h"

namespace korvel {

struct World;

// Item numbers by cell, each cell's list in ascending order (offsets into one array).
struct RectGrid {
  double left = 0, top = 0;         // px, the corner of cell (0, 0)
  double cell = 1;                  // px, the side of a cell
  std::int64_t cols = 0, rows = 0;  // 0: no item
  std::vector<std::uint32_t> start; // cols x rows + 1 offsets into `items`, row by row
  std::vector<std::uint32_t> items; // item numbers
  std::vector<std::uint32_t> fill;  // working room of the build
};

// The column and row of a point, or -1 outside the grid (NaN included).
std::int64_t grid_col(const RectGrid& g, double x);
std::int64_t grid_row(const RectGrid& g, double y);

// The rows that rectangles with a top between lo and hi lie in (none when the range is empty,
// NaN included), clamped to the grid.
struct RowRange {
  std::int64_t first, last;
};
RowRange grid_rows(const RectGrid& g, double lo, double hi);

// The items of one cell, in ascending order.
inline std::span<const std::uint32_t> grid_cell(const RectGrid& g, std::int64_t col, std::int64_t row) {
  const std::size_t c = static_cast<std::size_t>(row * g.cols + col);
  return {g.items.data() + g.start[c], g.items.data() + g.start[c + 1]};
}

// The items whose rectangle may hold the point (x, y), in ascending order; none outside.
std::span<const std::uint32_t> grid_items_at(const RectGrid& g, float x, float y);

struct WindowIndex {
  std::vector<Surface> surfaces;      // the surfaces the surface grid was made of
  RectGrid surface_grid;              // surfaces by their rectangles
  std::vector<PileRun> runs;          // the pile runs the run grid was made of
  RectGrid run_grid;                  // runs by their stretch, each in the one row of its base line
  std::vector<float> run_depth;       // per run: its window's surface depth, 1 without one (ground: 1)
  // Each surface's and each run's window by its place in the World's window list (front first;
  // NO_RANK: not there), for the scene's tests of which windows lie in front of a run.
  static constexpr std::size_t NO_RANK = static_cast<std::size_t>(-1);
  std::vector<WindowRect> ranked_windows;  // the window list the ranks were taken from
  std::vector<std::size_t> surface_rank;   // per surface
  std::vector<std::size_t> run_rank;       // per run: its window's place (ground: NO_RANK)
  std::vector<PileRun> runs_ranked;        // the runs the run ranks were taken of
  bool current = false;               // made of the World's present lists, until the phase that made sure ends
  // What the window phase last made of which windows, so that the pairs of overlapping windows
  // are met again only when the scan changed the windows.
  std::vector<DesktopWindow> surfaces_from;  // the windows the surfaces were made of
  Rect surfaces_screen;                      // the screen then
  std::vector<Surface> surfaces_made;        // what they were
  std::vector<DesktopWindow> runs_from;      // the windows the window runs were laid out for
  std::vector<std::uint64_t> runs_piles;     // the pile handles then
  Rect runs_screen;                          // the screen then
  float runs_scale = 0;                      // the scale then
  std::vector<PileRun> runs_made;            // the window runs then
  std::vector<std::uint64_t> pile_keys;      // working room: the pile handles now
  std::vector<Rect> rects;            // working room of a rebuild
};

// Makes the grids again when the World's surfaces or pile runs differ from those they were made
// of, and marks them current for the phase that calls it; end_window_index ends that.
void refresh_window_index(World& world);
void end_window_index(World& world);

}  // namespace korvel
