#include "shell/one_shot_win.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "ui/settings_controls.h"
#include "ui/settings_state.h"
#include "ui/settings_window_win.h"
#include "ui/shell_state.h"
#include "ui/snow_state.h"
#include "ui/ui_flags.h"
#include "ui/window_snapshot_win.h"
#include "weather/weather_state.h"
#include "shell/show_win.h"
#include "shell/startup.h"
#include "shell/wallpaper_win.h"
#include "shell/wizard_shot_win.h"

namespace korvel {
namespace {

constexpr auto HOLD_SLEEP = std::chrono::milliseconds(15);

// The modes that open a window draw it at the monitor's own DPI.
void per_monitor_aware() { SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); }

// The state the Snow page shows, from settings.txt as start-up would set it.
void take_saved_state(const SettingsText& settings) {
  const Saved saved = parse_saved_state(settings.text);
  UiFlags& flags = ui_flags();
  restore_snow_flags(saved, flags);
  const DisplayChoices display = read_display_choices(settings.text);
  flags.renderer_state = display.cpu_renderer ? RendererOrigin::CpuByChoice : RendererOrigin::Gpu;
  SNOW_OVER_FULLSCREEN = display.fullscreen_snow;
  SNOW_OVER_MAXIMIZED = display.maximized_snow;
}

POINT primary_work_corner() {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  return POINT{mi.rcWork.left + 10, mi.rcWork.top + 10};
}

// Left of the virtual screen, so that the window lies outside every monitor.
void move_out_of_sight(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN) - (r.right - r.left) - 200;
  SetWindowPos(window, nullptr, x, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Runs the window's messages until the hold has passed; with dialog keys when the hold was given.
void hold_window(std::chrono::milliseconds hold, bool dialog_keys) {
  const auto start = std::chrono::steady_clock::now();
  // Compared in milliseconds: a huge hold must not overflow a time point.
  while (std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start) < hold) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (dialog_keys && settings_filter_message(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    std::this_thread::sleep_for(HOLD_SLEEP);
  }
}

bool settings_shot(const SettingsShotMode& mode, WeatherHub& weather, UpdateHub& update) {
  // Read without starting the weather thread: a running instance may be writing settings.txt,
  // and a second writer in another process could drop its keys.
  const SettingsText settings = settings_load();
  read_weather_settings(weather, settings);
  UiServices services{weather, update};
  services.shot = ShotSamples{mode.all_rows, mode.city};
  if (const auto& word = mode.tab) {
    if (const auto page = page_of_word(*word)) {
      services.settings_page = *page;
    } else {
      log_line(fmt::format("settings-shot: unknown tab {}", *word));
    }
  }
  take_saved_state(settings);
  const std::optional<HWND> opened = open_settings(primary_work_corner(), services);
  if (!opened) {
    log_line("settings-shot: no window");
    return false;
  }
  const HWND window = *opened;
  if (!mode.visible) move_out_of_sight(window);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  hold_window(mode.hold.value_or(DEFAULT_SHOT_HOLD), mode.hold.has_value());
  if (mode.hold) {
    const std::uint32_t page = settings_window() ? settings_window()->session.page : services.settings_page;
    log_line(fmt::format("settings-shot: focus id={} tab={}", GetDlgCtrlID(GetFocus()), page_word(page)));
  }
  // The question is still asked when the window's picture failed: each failure is logged.
  bool written = save_window_png(window, text_path(mode.path), "window");
  if (const auto& prompt = mode.prompt_path) {
    written = save_restart_prompt_png(window, text_path(*prompt)) && written;
  }
  if (IsWindow(window)) DestroyWindow(window);
  return written;
}

int run_one_shot_mode(const CommandLine& line, WeatherHub& weather, UpdateHub& update) {
  // Those that open a window switch to per-monitor DPI first; the wallpaper mode opens none.
  if (const auto* shot = std::get_if<SettingsShotMode>(&line)) {
    per_monitor_aware();
    return settings_shot(*shot, weather, update) ? 0 : EXIT_SHOT_FAILED;
  }
  if (const auto* shot = std::get_if<WizardShotMode>(&line)) {
    per_monitor_aware();
    return wizard_shot(*shot, weather, update) ? 0 : EXIT_SHOT_FAILED;
  }
  if (const auto* show = std::get_if<ShowMode>(&line)) {
    per_monitor_aware();
    show_preview(*show, weather, update);
    return 0;
  }
  if (const auto* wallpaper = std::get_if<WallpaperMode>(&line)) wallpaper_mode(wallpaper->name);
  return 0;
}

}  // namespace korvel
