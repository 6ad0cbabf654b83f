/*
 * Draws each frame with the back end the Overlay holds and replaces that back end when the GPU
 * fails, the monitors change or the user toggles it. The Overlay carries the renderer, monitors
 * and virtual rectangle between these calls, so a replacement takes effect with the next
 * draw_frame. A GPU failure leads to the CPU overlays, and from there only toggle_renderer asks
 * for the GPU again.
 */
#include "shell/frame_draw_win.h"

#include <windows.h>

#include <memory>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "core/geometry_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "render/cpu_present_win.h"
#include "ui/settings_window_win.h"
#include "shell/monitors.h"
#include "shell/rest.h"

namespace korvel {
namespace {

// Builds from o.monitors, which must be up to date before the call. The origin goes to the
// renderer and the UI flags alike, so the two agree.
void use_cpu_overlays(Overlay& o, RendererOrigin origin) {
  replace_renderer(o.renderer);
  o.renderer.cpu = create_cpu_overlay(o.overlay_class.c_str(), o.instance, o.monitors);
  o.renderer.origin = origin;
  ui_flags().renderer_state = origin;
}

DrawTimes draw_gpu_frame(Overlay& o, const DrawList& list, Clock::time_point start) {
  DrawTimes t;
  // The list is complete by now, so all of draw_gpu counts as presenting, its drawing included.
  const Clock::time_point built = Clock::now();
  const GpuError error = draw_gpu(*o.renderer.gpu, o.gpu_erase_failure_logged, list, o.virtual_rect.l, o.virtual_rect.t, o.power_saving);
  const Clock::time_point end = Clock::now();
  t.render = built - start;
  t.present = end - built;
  // A failed frame showed nothing: it counts as skipped.
  t.presented = !error;
  // The failed list is not drawn again here; the CPU overlays get their first content from the
  // next frame.
  if (error) {
    log_line(fmt::format("gpu draw/present failed, switching to cpu: {}", *error));
    use_cpu_overlays(o, RendererOrigin::CpuAfterGpuFailure);
  }
  return t;
}

// The tile threads, made at the first CPU frame.
TilePool& tile_pool(Overlay& o) {
  if (!o.tile_pool) {
    const unsigned helpers = tile_helpers_for_this_machine();
    o.tile_pool = std::make_unique<TilePool>(helpers);
    if (const auto& error = o.tile_pool->start_error())
      log_line(fmt::format("cpu raster: {} of {} tile threads started: {}", o.tile_pool->helpers(), helpers, *error));
  }
  return *o.tile_pool;
}

DrawTimes draw_cpu_frame(Overlay& o, const DrawList& list, Clock::time_point start, bool drag_active) {
  DrawTimes t;
  TilePool& pool = tile_pool(o);
  // On battery the frame draws alone rather than wake more cores.
  TilePool* helpers = o.power_saving ? nullptr : &pool;
  // Outside a drag the rectangle is withheld even if o.drag still holds one, so an old clip cannot
  // cut the frame.
  const std::optional<Rect> drag_clip = drag_active ? o.drag.drag_rect : std::nullopt;
  const CpuFrame f = draw_cpu_overlays(o.renderer.cpu, list, o.paused_rects, helpers, drag_clip);
  const Clock::time_point end = Clock::now();
  if (f.failure && !o.blit_failure_logged) {
    o.blit_failure_logged = true;
    log_line(fmt::format("UpdateLayeredWindowIndirect failed: {}", *f.failure));
  }
  t.render = f.present_start - start;
  t.present = end - f.present_start;
  t.presented = f.presented;
  return t;
}

}  // namespace

DrawTimes draw_frame(Overlay& o, const DrawList& list, Clock::time_point render_start, bool drag_active) {
  return o.renderer.is_gpu() ? draw_gpu_frame(o, list, render_start) : draw_cpu_frame(o, list, render_start, drag_active);
}

void follow_monitors(Overlay& o) {
  std::vector<Monitor> monitors = list_monitors();
  // The usual case: an equal list, order included, leaves the overlays and the rest state alone.
  if (monitors == o.monitors) return;
  o.monitors = std::move(monitors);
  // Must precede the resize below, which takes the new rectangle.
  o.virtual_rect = virtual_screen(o.monitors);
  log_line(fmt::format("display change: virtual={} monitors={}", debug_text(o.virtual_rect),
                       debug_text(std::span<const Monitor>(o.monitors))));
  end_rest(o.rest);
  if (o.renderer.is_gpu()) {
    if (const GpuError error = resize_gpu_overlay(*o.renderer.gpu, o.virtual_rect)) {
      log_line(fmt::format("gpu resize failed, using cpu: {}", *error));
      use_cpu_overlays(o, RendererOrigin::CpuAfterGpuFailure);
    }
  } else {
    // Keeps the recorded reason for running on the CPU, since only the monitors changed.
    use_cpu_overlays(o, o.renderer.origin);
  }
}

void toggle_renderer(Overlay& o, UiFlags& flags) {
  const bool to_gpu = !o.renderer.is_gpu();
  settings_set("renderer", to_gpu ? "gpu" : "cpu");
  replace_renderer(o.renderer);
  // Called for both directions, with to_gpu as the wish. The flag below takes the origin of what
  // was really made, which may differ from the setting just stored.
  o.renderer = create_gpu_overlay(o.overlay_class.c_str(), o.instance, to_gpu, o.monitors, o.virtual_rect);
  flags.renderer_state = o.renderer.origin;
  o.overlay_hidden = false;
  end_rest(o.rest);
  settings_refresh();
}

}  // namespace korvel
