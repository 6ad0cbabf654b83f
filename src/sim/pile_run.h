// The visible stretches of pile line laid out every step: the parts of window tops that no
// window in front hides, and each monitor's ground line. Everything that lands on snow or takes
// from it reads these.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"

namespace korvel {

struct World;

enum class RunKind : std::uint64_t { Window = 0, Ground = 1 };

struct PileRun {
  RunKind kind = RunKind::Window;  // a window's top edge, or a monitor's ground line
  std::uint64_t key = 0;           // window handle (window run) or ground pile index (ground run)
  std::int32_t base = 0;           // y of the line the snow lies on, px
  std::int32_t x0 = 0;             // first pixel column of the stretch
  std::int32_t x1 = 0;             // one past the last pixel column
  std::int32_t origin = 0;         // x of the pile's first column; x lies in column (x - origin) / 2
  std::uint8_t left_free = 0;      // the left end is a free window corner: snow may hang over it
  std::uint8_t right_free = 0;     // the same for the right end
  friend bool operator==(const PileRun&, const PileRun&) = default;
};

// One stretch [a, b) of a window's top line while the windows in front are cut out of it.
struct RunSpan {
  std::int32_t a = 0;
  std::int32_t b = 0;
};

// Replaces `pile_runs` (keeping its storage) from the frame's windows, front first.
void lay_out_pile_runs(World& world, const std::vector<DesktopWindow>& windows);

// Appends a run for every ground pile (the last part of lay_out_pile_runs).
void lay_out_ground_runs(World& world);

// The column heights of the run's pile (the ground pile of its index, or its window's pile);
// null when that pile does not exist.
std::vector<float>* run_heights(World& world, const PileRun& run);
const std::vector<float>* run_heights(const World& world, const PileRun& run);

// The height at screen column x of a pile whose first column is at `origin`: column
// (x - origin) / 2 toward zero; 0 left of the pile (x - origin < -1), beyond its columns, or
// without a pile.
float column_height_at(const std::vector<float>* heights, std::int32_t origin, std::int32_t x);

}  // namespace korvel
