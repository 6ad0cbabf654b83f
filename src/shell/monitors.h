// The monitor list in its fixed order: primary first, then by left edge, then by top edge, so
// the first entry is always the primary monitor and two listings of one desktop are equal.
#pragma once

#include <span>
#include <vector>

#include "core/geometry.h"

namespace korvel {

// One monitor as the system enumerates it; the primary flag only serves the ordering.
struct MonitorEntry {
  bool primary = false;  // MONITORINFOF_PRIMARY
  Monitor monitor;
};

// Stable sort by (not primary, left, top); entries with equal keys keep the system's order.
std::vector<Monitor> order_monitors(std::vector<MonitorEntry> entries);

// The bounding box of the monitor rectangles; 0, 0, 1920, 1080 when there is no monitor.
Rect virtual_screen(std::span<const Monitor> monitors);

// The desktop's monitors in that order (Windows only); a monitor whose information cannot be
// read is left out.
std::vector<Monitor> list_monitors();

}  // namespace korvel
