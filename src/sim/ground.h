// The snow on the ground line of each monitor, and the rebuilding of the ground piles, the
// monitor list and the screen rectangle when the monitors change.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/geometry.h"

namespace korvel {

struct World;

// The snow on the bottom of one monitor's work area; one per monitor, in monitor order.
struct GroundPile {
  std::vector<float> heights;  // px per 2-px column from the left; max(width / 2, 1) columns
  std::int32_t origin = 0;     // x of the first column: the monitor's left edge
  std::int32_t base = 0;       // y of the ground line: the bottom of the work area
  friend bool operator==(const GroundPile&, const GroundPile&) = default;
};

// The bounding rectangle of the monitors' full rectangles; all zero without monitors.
Rect bounding_screen(std::span<const Monitor> monitors);

// When the list differs from the World's in any edge: copies it, rebuilds every ground pile
// empty, recomputes `screen` and fixes up the figure groups that stood on the ground.
void sync_ground(World& world, const std::vector<Monitor>& monitors);

}  // namespace korvel
