/*
 * Runs a frame in two passes: every unpaused overlay is rasterised first, and only then are the
 * windows updated, with `present_start` marking the moment between. `pending` links the passes and
 * also carries unsent changes into later frames.
 */
#include "render/cpu_present_win.h"

#include <algorithm>

#include "render/cpu_present.h"
#include "render/raster.h"

namespace korvel {

CpuFrame draw_cpu_overlays(std::vector<CpuOverlay>& overlays, const DrawList& list,
                           std::span<const Rect> paused_rects, TilePool* pool, const std::optional<Rect>& drag_clip) {
  CpuFrame f;
  // No GDI operation may still be pending on the DIB memory the rasteriser writes.
  GdiFlush();
  for (CpuOverlay& c : overlays) {
    c.paused = std::find(paused_rects.begin(), paused_rects.end(), c.monitor) != paused_rects.end();
    if (c.paused) {
      if (IsWindowVisible(c.window.get())) ShowWindow(c.window.get(), SW_HIDE);
      // With `shown` false, the first frame after the pause sends the whole buffer, so the pending
      // rectangle can be dropped here.
      c.shown = false;
      c.pending.reset();
      continue;
    }
    c.raster.pool = pool;
    raster_cpu(c.raster, list, c.pixel_span(), c.width(), c.height(), c.monitor.l, c.monitor.t);
    c.pending = add_pending(c.pending, c.raster.update_rect);
  }
  f.present_start = std::chrono::steady_clock::now();
  for (CpuOverlay& c : overlays) {
    if (c.paused) continue;
    const CpuPresentPlan plan = plan_cpu_present(c.shown, c.pending, c.monitor, drag_clip);
    if (!plan.send) {
      // Keeps the rectangle if a drag is holding it back, and drops it if it lies off this
      // monitor.
      c.pending = plan.pending_after;
      continue;
    }
    if (present_cpu_overlay(c, plan.dirty)) {
      c.pending = plan.pending_after;
      f.presented = true;
    } else if (!f.failure) {
      // Read straight after the failed update, before another API call can overwrite it.
      f.failure = GetLastError();
    }
  }
  return f;
}

}  // namespace korvel
