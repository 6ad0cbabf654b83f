#include <thread>

#include <fmt/format.h>

#include "core/log.h"
#include "render/cpu_present.h"
#include "weather/win_weather.h"
#include "win/mouse_hook.h"
#include "win/overlay_win.h"
#include "win/ui_flags.h"

namespace korvel {
namespace {

// The CPU renderer's frame period: 30 frames a second.
constexpr auto CPU_FRAME_PERIOD = std::chrono::microseconds(33333);
// The GPU renderer's: as fast as the display presents.
constexpr auto GPU_FRAME_PERIOD = std::chrono::milliseconds(4);

void draw_cpu(Overlay& o, const DrawList& list) {
  // No GDI operation may still be pending on the DIB memory the rasteriser writes.
  GdiFlush();
  for (CpuOverlay& c : o.renderer.cpu) {
    raster_cpu(c.raster, list, c.pixel_span(), c.width(), c.height(), c.monitor.l, c.monitor.t);
    c.pending = add_pending(c.pending, c.raster.update_rect);
  }
  for (CpuOverlay& c : o.renderer.cpu) {
    const CpuPresentPlan plan = plan_cpu_present(c.shown, c.pending, c.monitor, std::nullopt);
    if (!plan.send) {
      c.pending = plan.pending_after;
      continue;
    }
    if (present_cpu_overlay(c, plan.dirty)) {
      c.pending = plan.pending_after;
    } else if (!o.blit_failure_logged) {
      // The pending rectangle stays, so the next frame sends the change again.
      o.blit_failure_logged = true;
      log_line(fmt::format("UpdateLayeredWindowIndirect failed: {}", GetLastError()));
    }
  }
}

void draw_gpu_frame(Overlay& o, const DrawList& list) {
  const GpuError error = draw_gpu(*o.renderer.gpu, list, o.virtual_rect.l, o.virtual_rect.t, o.power_saving);
  if (!error) return;
  log_line(fmt::format("gpu draw/present failed, switching to cpu: {}", *error));
  replace_renderer(o.renderer);
  o.renderer.cpu = create_cpu_overlay(o.overlay_class.c_str(), o.instance, o.monitors);
  o.renderer.origin = RendererOrigin::CpuAfterGpuFailure;
  ui_flags().renderer_state = static_cast<std::uint8_t>(RendererOrigin::CpuAfterGpuFailure);
}

}  // namespace

bool frame(Overlay& o, FrameMode mode) {
  if (mode == FrameMode::Shutdown) {
    Shell_NotifyIconW(NIM_DELETE, &o.tray_icon);
    replace_renderer(o.renderer);
    DestroyWindow(o.tray_window);
    o.tray_window = nullptr;
    return false;
  }
  if (mode == FrameMode::Timer && Clock::now() < o.deadline) return true;

  UiFlags& flags = ui_flags();
  if (flags.taskbar_recreated) {
    flags.taskbar_recreated = false;
    Shell_NotifyIconW(NIM_ADD, &o.tray_icon);
  }

  const Clock::time_point start = Clock::now();
  o.last_frame_at = start;

  drain_hook_clicks();
  SNOWING_FOR_WEATHER = flags.snowing;

  if (o.renderer.is_gpu()) {
    draw_gpu_frame(o, o.scene);
  } else {
    draw_cpu(o, o.scene);
  }

  // The deadline counts from the frame start, so a slow frame is followed at once by the next.
  o.deadline = start + (o.renderer.is_gpu() ? Clock::duration(GPU_FRAME_PERIOD) : Clock::duration(CPU_FRAME_PERIOD));
  if (mode == FrameMode::Loop && Clock::now() < o.deadline) std::this_thread::sleep_until(o.deadline);
  return true;
}

}  // namespace korvel
