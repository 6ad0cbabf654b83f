// What one CPU overlay sends to its window in a frame: a window never shown gets its whole
// buffer, a shown one only the changed part on its monitor, and during a window drag only the
// part around the moving windows (the rest waits).
#pragma once

#include <optional>

#include "core/geometry.h"

namespace korvel {

struct CpuPresentPlan {
  bool send = false;                  // call the window update
  std::optional<Rect> dirty;          // screen rectangle to send; none for the whole window
  std::optional<Rect> pending_after;  // the pending rectangle once the update succeeded
};

// shown: the window has had a complete update; pending: rasterised but not sent; drag_clip:
// the moving windows' region while a drag is under way.
CpuPresentPlan plan_cpu_present(bool shown, const std::optional<Rect>& pending, const Rect& monitor,
                                const std::optional<Rect>& drag_clip);

// Grows the pending rectangle by a changed one.
std::optional<Rect> add_pending(const std::optional<Rect>& pending, const std::optional<Rect>& changed);

}  // namespace korvel
