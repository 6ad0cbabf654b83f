#include "shell/pause_win.h"

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <thread>

#include "core/handles_win.h"
#include "core/log.h"
#include "core/window_queries_win.h"
#include "ui/shell_state.h"
#include "ui/tree_edit.h"
#include "shell/frame_stats.h"
#include "shell/mouse_hook.h"
#include "shell/pause.h"
#include "shell/rest.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

constexpr auto ENV_CHECK_EVERY = 1s;
constexpr auto SCREEN_CHECK_EVERY = 250ms;

bool screen_saver_running() {
  BOOL running = FALSE;
  return SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) && running;
}

double idle_seconds() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof(info);
  if (!GetLastInputInfo(&info)) return 0;
  return static_cast<double>(static_cast<std::uint32_t>(GetTickCount() - info.dwTime)) / 1000.0;
}

bool input_desktop_open() {
  return UniqueDesktop(OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS)) != nullptr;
}

ForegroundFacts foreground_facts(HWND f) {
  ForegroundFacts facts;
  facts.exists = f != nullptr;
  if (f == nullptr) return facts;
  facts.zoomed = IsZoomed(f);
  facts.iconic = IsIconic(f);
  facts.visible = IsWindowVisible(f);
  facts.class_name = class_name_of(f);
  facts.monitor = monitor_rect(MonitorFromWindow(f, MONITOR_DEFAULTTONEAREST));
  facts.style = static_cast<std::uint32_t>(GetWindowLongW(f, GWL_STYLE));
  facts.rect = frame_bounds(f);
  return facts;
}

}  // namespace

bool measure_power_saving() {
  SYSTEM_POWER_STATUS status{};
  if (!GetSystemPowerStatus(&status)) return false;
  if (status.ACLineStatus == 0) return true;
  // The headers call the battery-saver byte (SystemStatusFlag) Reserved1.
  return status.Reserved1 == 1;
}

bool take_environment_check(Overlay& o, UiFlags& flags, Clock::time_point now) {
  if (now - o.env_checked_at >= ENV_CHECK_EVERY) {
    o.env_checked_at = now;
    return true;
  }
  if (!flags.displays_changed) return false;
  flags.displays_changed = false;
  o.env_checked_at = now;
  return true;
}

void check_power_and_away(Overlay& o, const UiFlags& flags) {
  o.power_saving = measure_power_saving();
  o.idle_seconds = idle_seconds();
  AwayFacts away;
  away.ignore_away = o.ignore_away;
  if (!o.ignore_away) {
    away.session_locked = flags.session_locked;
    away.input_desktop_open = flags.session_locked || input_desktop_open();
    away.display_off = flags.display_off;
    away.screen_saver = screen_saver_running();
  }
  if (const auto line = update_pause_reason(o.pause_reason, away_reason(away))) log_line(*line);
}

bool take_screen_check(Overlay& o, Clock::time_point now) {
  if (now - o.screen_checked_at < SCREEN_CHECK_EVERY) return false;
  o.screen_checked_at = now;
  return true;
}

void check_screens(Overlay& o) {
  ScreenFacts facts;
  facts.foreground = foreground_facts(GetForegroundWindow());
  QUERY_USER_NOTIFICATION_STATE state{};
  if (SUCCEEDED(SHQueryUserNotificationState(&state))) facts.notification_state = static_cast<std::uint32_t>(state);
  facts.primary_monitor = monitor_rect(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  facts.snow_over_fullscreen = SNOW_OVER_FULLSCREEN.load();
  facts.snow_over_maximized = SNOW_OVER_MAXIMIZED.load();
  for (const std::string& line : update_screen_pauses(o.screen_pauses, o.paused_rects, screen_pause_list(facts))) {
    log_line(line);
  }
}

bool frame_paused(Overlay& o, const FrameShy& shy) {
  PauseFacts pause;
  pause.away = o.pause_reason.has_value();
  pause.hide_snow = shy.outcome.hide_snow;
  pause.all_paused = all_monitors_paused(o.monitors, o.paused_rects);
  pause.mode = shy.mode;
  const PauseDecision decision = decide_pause(pause, o.shy_paused, o.shy_reason);
  if (decision.line) log_line(*decision.line);
  return decision.paused;
}

bool paused_frame(Overlay& o, FrameMode mode) {
  end_rest(o.rest);
  end_tree_edit_mode();
  if (TREE_MENU_OPEN.load()) EndMenu();
  if (!o.overlay_hidden) {
    for (HWND w : renderer_windows(o.renderer)) ShowWindow(w, SW_HIDE);
    for (CpuOverlay& c : o.renderer.cpu) c.shown = false;
    reset_hook_input();
    o.overlay_hidden = true;
  }
  wait_as_paused(o, mode);
  return true;
}

void wait_as_paused(Overlay& o, FrameMode mode) {
  if (mode == FrameMode::Loop) {
    std::this_thread::sleep_for(PAUSED_FRAME_WAIT);
    o.last_frame_at = Clock::now();
    o.deadline = o.last_frame_at;
  } else {
    o.last_frame_at = Clock::now();
    o.deadline = o.last_frame_at + PAUSED_FRAME_WAIT;
  }
}

void show_overlays_again(Overlay& o) {
  if (!o.overlay_hidden) return;
  for (HWND w : renderer_windows(o.renderer)) ShowWindow(w, SW_SHOWNOACTIVATE);
  // The next present sends each whole window: what it showed before the pause is stale.
  for (CpuOverlay& c : o.renderer.cpu) c.shown = false;
  o.overlay_hidden = false;
}

}  // namespace korvel
