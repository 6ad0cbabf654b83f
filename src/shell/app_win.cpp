#include "shell/app_win.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/log.h"
#include "core/os.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/window_queries_win.h"
#include "core/workers.h"
#include "reports/reports.h"
#include "sim/snowphys.h"
#include "sim/tree_world.h"
#include "tree/tree_config.h"
#include "ui/autostart.h"
#include "ui/first_run_win.h"
#include "ui/intro_win.h"
#include "ui/snow_state.h"
#include "ui/shell_state.h"
#include "ui/tree_edit.h"
#include "ui/ui_flags.h"
#include "ui/ui_services.h"
#include "update/update_check.h"
#include "update/update_hub.h"
#include "update/update_paths.h"
#include "update/update_start.h"
#include "ui/settings_commands.h"
#include "ui/settings_window_win.h"
#include "ui/wizard_win.h"
#include "weather/weather_state.h"
#include "shell/fatal.h"
#include "shell/frame_win.h"
#include "shell/monitors.h"
#include "shell/mouse_hook_win.h"
#include "shell/notice_balloon_win.h"
#include "shell/one_shot_win.h"
#include "shell/pause_win.h"
#include "shell/report_endpoint.h"
#include "shell/command_line.h"
#include "shell/sharing_watch_win.h"
#include "shell/wallpaper_win.h"
#include "shell/startup.h"
#include "shell/tray_win.h"
#include "shell/update_start_win.h"

namespace korvel {
namespace {

constexpr const wchar_t* SINGLE_INSTANCE_MUTEX = L"Local\\Korvel.SingleInstance";

std::string utf8(const wchar_t* w) {
  return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(w)));
}

// Both builds agree on the DPI scale once the process is per-monitor aware.
float system_scale() { return static_cast<float>(GetDpiForSystem()) / 96.0f; }

std::uint32_t windows_build() {
  wchar_t buf[32] = {};
  DWORD size = sizeof(buf);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"CurrentBuildNumber",
                   RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) {
    return 0;
  }
  buf[31] = L'\0';
  return parse_build_number(utf8(buf));
}

void register_notifications(HWND tray) {
  if (RegisterPowerSettingNotification(tray, &CONSOLE_DISPLAY_STATE, DEVICE_NOTIFY_WINDOW_HANDLE) == nullptr) {
    log_line(fmt::format("RegisterPowerSettingNotification failed: {}", GetLastError()));
  }
  if (!WTSRegisterSessionNotification(tray, NOTIFY_FOR_THIS_SESSION)) {
    log_line(fmt::format("WTSRegisterSessionNotification failed: {}", GetLastError()));
  }
}

bool pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return false;
    intro_note_input(msg);
    // The settings window's dialog keys come first.
    if (settings_filter_message(msg)) continue;
    if (wizard_filter_message(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// The system time in hundred-nanosecond units since 1601.
std::int64_t filetime_now() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Starts this program file again without arguments and without waiting for it; nothing, or
// the system's text for why it could not be started.
std::optional<std::string> start_own_program() {
  const std::optional<std::filesystem::path> program = own_exe_path();
  if (!program) return os::error_text(GetLastError());
  std::wstring command = L"\"" + program->wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program->c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return os::error_text(GetLastError());
  }
  const ProcessHandles started(pi);  // not waited for
  return std::nullopt;
}

// What start-up hands from one step to the next, on to the frame loop and to the shutdown.
// It lives on run_app's stack and never moves: the frame, the tray and the settings window keep
// pointers to its weather and update, the frame to its workers.
struct AppStart {
  // The weather and the self-update of this run, handed to everything that shows or follows
  // them; they outlive the workers, which are joined before run_app returns, and the update
  // outlives the shutdown's install.
  WeatherHub weather;
  UpdateHub update;
  UiServices ui_services{weather, update};
  // Held until the end; dropping it flushes and stops the reports' sender.
  std::optional<ReportsGuard> reports;
  RunOptions options;  // the command line of a normal run
  UniqueHandle instance_mutex;  // the single-instance mutex; let go before a restart
  HINSTANCE instance = nullptr;
  std::vector<Monitor> monitors;  // moved into the frame once it is built
  Rect virtual_rect;              // bounding box of the monitors
  HWND tray = nullptr;            // the tray window, also NOTICE_WINDOW and HOOK_TARGET; the frame owns it
  NOTIFYICONDATAW tray_icon{};    // as added; the frame takes a copy
  // The settings window's wallpaper choices, for the wallpaper thread; declared before the
  // workers, so that it outlives them.
  WallpaperQueue wallpapers;
  // The threads beside this one; the shutdown stops and joins them.
  Workers workers;
  float scale = 1;        // system DPI / 96, not clamped
  bool prefer_gpu = true;
  Renderer renderer;      // moved into the frame once it is built
  float corner_radius = 0;  // px, from the Windows build
  Clock::time_point frame_built;  // the main loop's start
};

// The neighbours that the windows reach through a function, so that ui includes nothing of the
// shell.
void hand_over_shell_services(AppStart& app) {
  UiServices& ui = app.ui_services;
  ui.pump_frame = &pump_frame;
  ui.end_intro = &end_intro;
  ui.wallpaper = &app.wallpapers;
}

// settings.txt as start-up reads it, once, waiting a moment for a file another program holds.
// Every start-up step that goes by a setting takes it from this read as its argument, so none
// can run before it.
SettingsText read_settings() { return settings_load_at_start(); }

// The reports' sender to this build's endpoint, unless settings.txt as read says no.
std::optional<ReportsGuard> start_crash_reports(const SettingsText& settings) {
  return init_reports(reports_enabled_at_start(settings), report_endpoint());
}

// False when another instance holds the mutex.
bool take_single_instance(AppStart& app) {
  SetLastError(0);
  app.instance_mutex.reset(CreateMutexW(nullptr, FALSE, SINGLE_INSTANCE_MUTEX));
  if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
  if (!app.instance_mutex) log_line(fmt::format("CreateMutexW failed: {}", GetLastError()));
  return true;
}

// An earlier update's outcome, its rollback or a staged install come before anything else;
// true when that ended this run.
bool finish_update_at_start(AppStart& app) {
  if (update_at_start_win(app.update, app.instance_mutex, app.options.update)) {
    restore_program_at_exit();
    close_reports(std::move(app.reports));
    return true;
  }
  signal_updated_instance(app.update);
  return false;
}

void set_up_process() {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  timeBeginPeriod(1);
}

void register_windows(AppStart& app) {
  app.instance = GetModuleHandleW(nullptr);
  register_window_classes(app.instance);
  ui_flags().taskbar_created_msg = RegisterWindowMessageW(L"TaskbarCreated");
}

void find_monitors(AppStart& app) {
  app.monitors = list_monitors();
  app.virtual_rect = virtual_screen(app.monitors);
}

// False, with the reports closed, when there is no tray window to run on.
bool add_tray(AppStart& app) {
  app.tray = create_tray_window(app.instance, app.ui_services);
  if (app.tray == nullptr) {
    log_line(fmt::format("CreateWindowExW (tray) failed: {}", GetLastError()));
    close_reports(std::move(app.reports));
    return false;
  }
  app.tray_icon = tray_icon_data(app.tray, draw_tray_icon());
  Shell_NotifyIconW(NIM_ADD, &app.tray_icon);
  NOTICE_WINDOW = reinterpret_cast<std::uintptr_t>(app.tray);
  HOOK_TARGET = reinterpret_cast<std::uintptr_t>(app.tray);
  register_notifications(app.tray);
  return true;
}

void restore_saved_state(const SettingsText& settings) {
  const SavedRead read = read_saved_state(settings);
  const Saved& saved = read.saved;
  UiFlags& flags = ui_flags();
  restore_snow_flags(saved, flags);
  flags.snow_keys_known = read.known;
  SHY_MODE = saved.shy;
  SHY_HIDE_SNOW = saved.shy_snow;
  log_line(fmt::format("settings: {}", debug_text(saved)));
}

// The weather, the update check, the sharing watch and the wallpaper choices; the mouse hook
// starts later, once the overlays exist.
void start_workers(AppStart& app, const SettingsText& settings) {
  Workers& workers = app.workers;
  if (const auto error = load_weather_settings(app.weather, workers, settings)) fatal_error(fmt::format("failed to spawn thread: {}", *error));
  start_update_worker(app.update, workers);
  // A run that ends by itself never looks for sharing, so its log stays the same on any desktop.
  const bool sharing_checks_off = app.options.exit_after.has_value();
  if (workers.start("sharing", [sharing_checks_off](const StopToken& stop) { sharing_watch(stop, sharing_checks_off); })) {
    fatal_error("sharing thread");
  }
  // The settings window's wallpaper choices are made here, one after another.
  if (const auto error =
          workers.start("wallpaper", [&queue = app.wallpapers](const StopToken& stop) { wallpaper_thread(queue, stop); })) {
    log_line(fmt::format("wallpaper thread: {}", *error));
  }
}

// The scale, the renderer choice and the snow over full-screen and maximised windows, and the
// start line that says them.
void take_display_choices(AppStart& app, const SettingsText& settings) {
  app.scale = system_scale();
  const DisplayChoices display = read_display_choices(settings.text);
  app.prefer_gpu = !display.cpu_renderer && !app.options.cpu;
  SNOW_OVER_FULLSCREEN = display.fullscreen_snow;
  SNOW_OVER_MAXIMIZED = display.maximized_snow;

  StartInfo info;
  info.scale = app.scale;
  info.virtual_rect = app.virtual_rect;
  info.monitors = app.monitors;
  info.prefer_gpu = app.prefer_gpu;
  info.fullscreen_snow = SNOW_OVER_FULLSCREEN;
  info.maximized_snow = SNOW_OVER_MAXIMIZED;
  info.force_cpu = app.options.cpu;
  info.exit_after = app.options.exit_after;
  info.intensity = app.options.intensity;
  log_line(start_line(info));
}

void create_overlays(AppStart& app) {
  app.renderer = create_gpu_overlay(OVERLAY_CLASS, app.instance, app.prefer_gpu, app.monitors, app.virtual_rect);
  ui_flags().renderer_state = app.renderer.origin;
}

void start_mouse_hook(AppStart& app) {
  if (const auto error = app.workers.start("mouse hook", mouse_hook_thread)) {
    fatal_error(fmt::format("failed to spawn thread: {}", *error));
  }
}

// The intro and the wizard of a first run, above the overlays.
void start_first_run_ui(AppStart& app, const SettingsText& settings) {
  const std::vector<HWND> overlay_windows = renderer_windows(app.renderer);
  start_first_run(app.ui_services, settings, app.options.exit_after.has_value(), app.options.no_intro, overlay_windows);
}

void measure_window_corners(AppStart& app) {
  const std::uint32_t build = windows_build();
  app.corner_radius = window_corner_radius(build, app.scale);
  log_line(corner_radius_line(build, app.corner_radius));
}

// The frame takes the World, the screens and the renderer; the frame driver owns it.
void build_frame(AppStart& app) {
  auto overlay = std::make_unique<Overlay>();
  const Clock::time_point built = Clock::now();
  app.frame_built = built;
  overlay->deadline = built;
  // The first frame checks the environment and the screens at once.
  overlay->env_checked_at = built - std::chrono::seconds(5);
  overlay->verdicts_cleared_at = built;
  overlay->screen_checked_at = built - std::chrono::seconds(5);
  overlay->last_frame_at = built;
  overlay->stats.started_at = built;
  overlay->stats.window_at = built;
  overlay->world = new_world(world_seed(filetime_now()), std::max(app.scale, 0.5f));
  overlay->world.corner_radius = app.corner_radius;
  start_trees(overlay->world);
  set_animations_off(overlay->world, client_animations_off());
  if (app.options.snow) overlay->snow_override = snow_kind_preset(*app.options.snow);
  overlay->overlay_class = OVERLAY_CLASS;
  overlay->instance = app.instance;
  overlay->tray_icon = app.tray_icon;
  overlay->tray_window.reset(app.tray);
  overlay->workers = &app.workers;
  overlay->weather = &app.weather;
  overlay->update = &app.update;
  overlay->virtual_rect = app.virtual_rect;
  overlay->monitors = std::move(app.monitors);
  overlay->renderer = std::move(app.renderer);
  overlay->scale = app.scale;
  overlay->power_saving = measure_power_saving();
  overlay->ignore_away = app.options.ignore_away;
  overlay->intensity_override = app.options.intensity;
  frame_driver().frame = BoxedFrame(std::move(overlay));
}

class SystemMainLoop final : public MainLoopSystem {
 public:
  bool pump_messages() override { return korvel::pump_messages(); }
  Clock::time_point now() override { return Clock::now(); }
};

void run_frame_loop(const AppStart& app) {
  SystemMainLoop system;
  run_main_loop({app.options.exit_after, app.frame_built}, system);
}

// The last frame, the threads, the update's and the language's restarts and the reports; the
// exit code.
int shut_down(AppStart& app) {
  // Told first, so the workers wind down while the last frame runs; joined before "quit", so
  // none of them outlives what run_app and the process tear down after it.
  const Clock::time_point quitting = Clock::now();
  app.workers.request_stop();
  shutdown_frame();
  const Clock::time_point frame_done = Clock::now();
  const std::vector<WorkerEnd> ends = app.workers.stop_and_join_each();
  const bool all_stopped = all_ended(ends);
  log_line(shutdown_line(quitting, frame_done, ends, Clock::now()));
  log_line("quit");
  clear_rollback_guard_at_exit(app.update);
  // A launch install that could put neither file back left this run going from .old.
  restore_program_at_exit();
  if (LANGUAGE_RESTART.load()) {
    // The new process takes the single-instance mutex, so this one lets it go first.
    app.instance_mutex.reset();
    if (const std::optional<std::string> error = start_own_program()) {
      log_line(fmt::format("settings: restart failed: {}", *error));
    } else {
      log_line("settings: restarted for the language");
    }
  }
  const bool restart = install_at_shutdown(app.update, app.instance_mutex, app.options.update);
  // Again before the restart, which needs the program file that this install may have left out.
  restore_program_at_exit();
  if (restart) {
    app.instance_mutex.reset();
    start_own_program();  // as the install's own start, silent either way
  }
  close_reports(std::move(app.reports));
  // Stays the last step: a worker that still runs ends with the process here, instead of
  // running on while the static destructors tear down what it uses.
  if (!all_stopped) ExitProcess(0);
  return 0;
}

}  // namespace

int run_app(const CommandLine& line) {
  install_fatal_error_hook();
  AppStart app;
  // Before crash reporting and the single-instance check: the modes run beside an instance.
  const RunOptions* options = std::get_if<RunOptions>(&line);
  if (options == nullptr) return run_one_shot_mode(line, app.weather, app.update);
  app.options = *options;
  hand_over_shell_services(app);
  SettingsText settings = read_settings();
  app.reports = start_crash_reports(settings);
  if (!take_single_instance(app)) return EXIT_ANOTHER_INSTANCE;
  settings_remove_leftovers();
  if (finish_update_at_start(app)) return 0;
  // Before any window: a user who had the earlier version start with Windows keeps that.
  carry_over_autostart();
  set_up_process();
  register_windows(app);
  find_monitors(app);
  if (!add_tray(app)) return EXIT_START_FAILED;
  restore_saved_state(settings);
  start_workers(app, settings);
  take_display_choices(app, settings);
  create_overlays(app);
  start_mouse_hook(app);
  start_first_run_ui(app, settings);
  settings = {};  // every start-up reader has had its keys; a large file is not kept for the run
  measure_window_corners(app);
  build_frame(app);
  run_frame_loop(app);
  return shut_down(app);
}

}  // namespace korvel
