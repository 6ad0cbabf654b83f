// Window drags seen from one desktop scan to the next: while a window moves, the region it
// sweeps is drawn at a faster pace.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "core/geometry.h"
#include "shell/frame_driver.h"

namespace korvel {

struct DragState {
  std::map<std::uint64_t, Rect> window_rects;  // each window's rectangle in the previous scan
  std::optional<Rect> drag_rect;                // the moving windows, grown by margins
  Clock::time_point hold_until;                 // the drag counts until then
};

// Compares the scan with the previous one; true while a window was dragged within the last
// 0.7 s. left_button: the left mouse button is down.
bool detect_drag(DragState& state, std::span<const DesktopWindow> scan, bool left_button, float scale,
                 Clock::time_point frame_start);

}  // namespace korvel
