#include <thread>

#include "weather/win_weather.h"
#include "win/mouse_hook.h"
#include "win/overlay_win.h"
#include "win/ui_flags.h"

namespace korvel {
namespace {

// The CPU renderer's frame period: 30 frames a second.
constexpr auto CPU_FRAME_PERIOD = std::chrono::microseconds(33333);

}  // namespace

bool frame(Overlay& o, FrameMode mode) {
  if (mode == FrameMode::Shutdown) {
    Shell_NotifyIconW(NIM_DELETE, &o.tray_icon);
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

  // The deadline counts from the frame start, so a slow frame is followed at once by the next.
  o.deadline = start + CPU_FRAME_PERIOD;
  if (mode == FrameMode::Loop && Clock::now() < o.deadline) std::this_thread::sleep_until(o.deadline);
  return true;
}

}  // namespace korvel
