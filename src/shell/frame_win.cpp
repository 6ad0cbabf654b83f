// The frame step's Windows side: it reads the environment, the foreground window, the desktop's
// top-level windows, the cursor and the keys into the plain records of the pause, sharing,
// scan, drag, snowfall and statistics headers, carries out what their decisions say, steps the World and draws it with the active back end.
#include <windows.h>
#include <dwmapi.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/geometry_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "ui/intro_win.h"
#include "ui/settings_window_win.h"
#include "core/text.h"
#include "render/cpu_present.h"
#include "scene/scene.h"
#include "sim/figures.h"
#include "sim/regions.h"
#include "sim/rest.h"
#include "sim/shy.h"
#include "sim/snowphys.h"
#include "sim/tree_world.h"
#include "tree/tree_config.h"
#include "ui/shell_state.h"
#include "ui/tree_edit.h"
#include "ui/ui_flags.h"
#include "ui/update_step.h"
#include "update/update_paths.h"
#include "update/update_status.h"
#include "weather/weather_state.h"
#include "shell/app_win.h"
#include "shell/desktop_scan.h"
#include "shell/frame_trees.h"
#include "shell/frame_win.h"
#include "shell/monitors.h"
#include "shell/mouse_hook.h"
#include "shell/notice_balloon_win.h"
#include "shell/overlay_order.h"
#include "shell/rest.h"
#include "shell/sharing_watch.h"
#include "shell/snowfall_rule.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

constexpr auto ENV_CHECK_EVERY = 1s;
constexpr auto VERDICTS_KEPT = 5s;
constexpr auto SCREEN_CHECK_EVERY = 250ms;
constexpr auto FIRST_STATS_AFTER = 5s;
constexpr auto STATS_EVERY = 60s;
constexpr std::size_t SCAN_ROOM = 64;
// GetAsyncKeyState's bit for a key that is down now.
constexpr SHORT KEY_DOWN = static_cast<SHORT>(0x8000);

// Set by the window events of other processes' top-level windows (shown, hidden, moved, raised,
// minimised, cloaked, destroyed, the foreground changed), taken by the next running frame's
// scan. It starts set: the first frame scans.
std::atomic<bool> DESKTOP_CHANGED{true};

void CALLBACK on_desktop_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (event != EVENT_SYSTEM_FOREGROUND && (object != OBJID_WINDOW || child != CHILDID_SELF)) return;
  // A control moving inside its window changes nothing the scan reads.
  if (hwnd != nullptr && GetAncestor(hwnd, GA_ROOT) != hwnd) return;
  DESKTOP_CHANGED.store(true);
}

// The events a scan would notice, out of context (on this thread, while it takes its messages)
// and not for this process's own windows. Set once, on the user-interface thread's first frame.
void watch_desktop(Overlay& o) {
  if (!o.desktop_hooks.empty()) return;
  constexpr DWORD FLAGS = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
  const std::pair<DWORD, DWORD> ranges[] = {{EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},
                                            {EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND},
                                            {EVENT_OBJECT_DESTROY, EVENT_OBJECT_REORDER},
                                            {EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE},
                                            {EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED}};
  o.desktop_watched = true;
  for (const auto& [first, last] : ranges) {
    HWINEVENTHOOK hook = SetWinEventHook(first, last, nullptr, on_desktop_event, 0, 0, FLAGS);
    o.desktop_hooks.push_back(hook);
    if (hook == nullptr) o.desktop_watched = false;
  }
}

void unwatch_desktop(Overlay& o) {
  for (HWINEVENTHOOK hook : o.desktop_hooks) {
    if (hook != nullptr) UnhookWinEvent(hook);
  }
  o.desktop_hooks.clear();
  o.desktop_watched = false;
}

std::uint64_t handle_id(HWND h) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h)); }

Rect to_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

bool key_down(int key) { return (GetAsyncKeyState(key) & KEY_DOWN) != 0; }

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

// The tick of the user's last input; 0 when it cannot be read.
std::uint32_t last_input_tick() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof(info);
  return GetLastInputInfo(&info) ? info.dwTime : 0;
}

bool input_desktop_open() {
  HDESK desk = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (desk == nullptr) return false;
  CloseDesktop(desk);
  return true;
}

std::optional<Rect> frame_bounds(HWND h) {
  RECT r{};
  if (SUCCEEDED(DwmGetWindowAttribute(h, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof(r)))) return to_rect(r);
  if (GetWindowRect(h, &r)) return to_rect(r);
  return std::nullopt;
}

std::optional<std::string> class_name_of(HWND h) {
  wchar_t buf[128];
  const int n = GetClassNameW(h, buf, 128);
  if (n <= 0) return std::nullopt;
  return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n)));
}

std::optional<Rect> monitor_rect(HMONITOR m) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (m == nullptr || !GetMonitorInfoW(m, &info)) return std::nullopt;
  return to_rect(info.rcMonitor);
}

class SystemWindowProbe final : public WindowProbe {
 public:
  explicit SystemWindowProbe(HWND h) : h_(h) {}
  bool visible() override { return IsWindowVisible(h_); }
  bool iconic() override { return IsIconic(h_); }
  std::uint32_t ex_style() override { return static_cast<std::uint32_t>(GetWindowLongW(h_, GWL_EXSTYLE)); }
  std::int32_t title_length() override { return GetWindowTextLengthW(h_); }
  std::optional<std::string> class_name() override { return class_name_of(h_); }
  bool cloaked() override {
    DWORD cloaked = 0;
    return SUCCEEDED(DwmGetWindowAttribute(h_, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) && cloaked != 0;
  }
  std::optional<Rect> frame() override { return frame_bounds(h_); }
  bool zoomed() override { return IsZoomed(h_); }

 private:
  HWND h_;
};

BOOL CALLBACK scan_window_proc(HWND h, LPARAM param) {
  SystemWindowProbe probe(h);
  scan_window(handle_id(h), probe, *reinterpret_cast<ScanContext*>(param));
  return TRUE;
}

std::vector<DesktopWindow> scan_desktop(Overlay& o) {
  std::vector<std::uint64_t> own;
  for (HWND w : renderer_windows(o.renderer)) own.push_back(handle_id(w));
  own.push_back(handle_id(o.tray_window));
  // No snow settles on the intro's dimming, nor on the wizard before it fades in.
  for (HWND w : intro_scan_exclusions()) own.push_back(handle_id(w));
  std::vector<DesktopWindow> out;
  out.reserve(SCAN_ROOM);
  ScanContext context{&out, own, o.monitors, &o.window_verdicts};
  EnumWindows(scan_window_proc, reinterpret_cast<LPARAM>(&context));
  return out;
}

// The top-level windows of this process in Z order, topmost first.
std::vector<OwnWindow> own_windows(const std::vector<HWND>& overlays) {
  struct Search {
    const std::vector<HWND>& overlays;
    std::vector<HWND> under_snow;
    std::vector<OwnWindow> found;
  } search{overlays, intro_windows_under_snow(), {}};
  EnumWindows(
      [](HWND h, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid != GetCurrentProcessId()) return TRUE;
        const auto listed = [h](const std::vector<HWND>& list) { return std::find(list.begin(), list.end(), h) != list.end(); };
        OwnWindow w;
        w.id = handle_id(h);
        w.visible = IsWindowVisible(h);
        w.topmost = (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        w.overlay = listed(s.overlays);
        w.under_snow = listed(s.under_snow);
        s.found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// On top of the topmost band, below the program's own menus and pop-ups there (overlay_order.h),
// each overlay right after the one before so that they keep their order.
void put_overlays_on_top(const Renderer& r) {
  const std::vector<HWND> overlays = renderer_windows(r);
  const std::optional<std::uint64_t> below = overlays_go_below(own_windows(overlays));
  HWND after = below ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*below)) : HWND_TOPMOST;
  for (HWND w : overlays) {
    SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (below) after = w;
  }
}

void use_cpu_overlays(Overlay& o, RendererOrigin origin) {
  replace_renderer(o.renderer);
  o.renderer.cpu = create_cpu_overlay(o.overlay_class.c_str(), o.instance, o.monitors);
  o.renderer.origin = origin;
  ui_flags().renderer_state = origin;
}

void follow_monitors(Overlay& o) {
  std::vector<Monitor> monitors = list_monitors();
  if (monitors == o.monitors) return;
  o.monitors = std::move(monitors);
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
    use_cpu_overlays(o, o.renderer.origin);
  }
}

void check_environment(Overlay& o, UiFlags& flags, Clock::time_point now) {
  o.env_checked_at = now;
  set_animations_off(o.world, client_animations_off());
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
  follow_monitors(o);
  put_overlays_on_top(o.renderer);
  // About once a second an open settings window catches up with the program's state.
  settings_refresh();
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

void toggle_renderer(Overlay& o, UiFlags& flags) {
  const bool to_gpu = !o.renderer.is_gpu();
  settings_set("renderer", to_gpu ? "gpu" : "cpu");
  replace_renderer(o.renderer);
  o.renderer = create_gpu_overlay(o.overlay_class.c_str(), o.instance, to_gpu, o.monitors, o.virtual_rect);
  flags.renderer_state = o.renderer.origin;
  o.overlay_hidden = false;
  end_rest(o.rest);
  settings_refresh();
}

// Once a second in the main loop: notices, the rollback guard and the install request.
void run_update_step(Overlay& o, UiFlags& flags, Clock::time_point now) {
  if (!o.update_state) o.update_state = new_update_state(now);
  UpdateFrame facts;
  facts.now = now;
  facts.away = o.pause_reason.has_value();
  facts.full_screen = !o.screen_pauses.empty();
  static const UpdateStepEnv env{show_notice_balloon, own_exe_path};
  if (update_step(*o.update, *o.update_state, facts, env)) flags.quit = true;
}

// The shell may take its time over the removal (Wine's tray waits up to 2 s for its own window
// to hide once it holds no icon): it runs on a worker beside the overlays' teardown and is
// joined with the others. The icon is named by the window's handle and its id, so the window
// may go before the shell has taken the request.
void remove_tray_icon(Overlay& o) {
  NOTIFYICONDATAW icon = o.tray_icon;
  const auto remove = [icon](const StopToken&) mutable { Shell_NotifyIconW(NIM_DELETE, &icon); };
  if (o.workers != nullptr && !o.workers->start("tray icon", remove)) return;
  Shell_NotifyIconW(NIM_DELETE, &o.tray_icon);
}

// The next frame 100 ms on: a Loop frame sleeps until then, a Timer frame leaves the wait to
// the next timer.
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

void show_overlays_again(Overlay& o) {
  if (!o.overlay_hidden) return;
  for (HWND w : renderer_windows(o.renderer)) ShowWindow(w, SW_SHOWNOACTIVATE);
  // The next present sends each whole window: what it showed before the pause is stale.
  for (CpuOverlay& c : o.renderer.cpu) c.shown = false;
  o.overlay_hidden = false;
}

// A new snow kind for the World when the wanted one changed, logged here.
std::optional<SnowPhysics> snow_kind_change(Overlay& o, SnowKind wanted) {
  if (wanted == o.applied_kind) return std::nullopt;
  o.applied_kind = wanted;
  const std::string_view name = snow_kind_name(wanted);
  log_line(fmt::format("snow type: {}", name));
  return o.snow_override ? *o.snow_override : snow_kind_preset(name).value_or(fresh_snow());
}

// A changed tree configuration for the World; switching the trees off ends the tree edit mode.
void take_tree_config(ShellFrame& shell) {
  shell.trees = take_pending_trees();
  if (!shell.trees) return;
  shell.animations_off = client_animations_off();
  if (!shell.trees->config.trees.empty() && !shell.trees->config.trees.front().on) end_tree_edit_mode();
}

// The frame's tree edit system: the key state and the open menu of this thread.
class SystemTreeEdit final : public TreeEditSystem {
 public:
  bool escape_down() override { return key_down(VK_ESCAPE); }
  void end_menu() override { EndMenu(); }
  void settings_refresh() override { korvel::settings_refresh(); }
};

SnowfallFacts snowfall_facts(const std::optional<WeatherSnow>& ws, const UiFlags& flags, const Overlay& o) {
  SnowfallFacts facts;
  facts.forecast = ws;
  facts.intensity = flags.intensity;
  facts.intensity_override = o.intensity_override;
  facts.snowing = flags.snowing;
  facts.power_saving = o.power_saving;
  return facts;
}

struct StepTimes {
  Clock::duration scan{};
  Clock::duration step{};
  bool drag_active = false;
  float rate = 0;    // the step's snowfall rate
  RestMarks marks;   // what the step read that no window event reports
  std::vector<DesktopWindow> windows;  // the scan the step had
};

RestMarks rest_marks(const Overlay& o, const UiFlags& flags, std::optional<WeatherSnow> ws, std::uint32_t last_input,
                     std::optional<POINT> cursor) {
  RestMarks m;
  m.last_input = last_input;
  m.cursor_valid = cursor.has_value();
  if (cursor) {
    m.cursor_x = cursor->x;
    m.cursor_y = cursor->y;
  }
  m.snowing = flags.snowing;
  m.intensity = flags.intensity;
  m.snow_kind = flags.snow_kind;
  m.weather = std::move(ws);
  m.paused_rects = o.paused_rects;
  m.monitors = o.monitors;
  return m;
}

std::optional<POINT> cursor_position() {
  POINT p{};
  if (!GetCursorPos(&p)) return std::nullopt;
  return p;
}

bool pending_trees_waiting() {
  std::lock_guard<std::mutex> lock(PENDING_TREES.lock);
  return PENDING_TREES.value.has_value();
}

// Requests a running frame takes that no mark shows.
bool requests_waiting(const UiFlags& flags) {
  return flags.clear_requested || HOOK_CLICKS.room() < HOOK_CLICKS_MAX || HOOK_GRABS.room() < HOOK_GRABS_MAX ||
         pending_trees_waiting();
}

// Whether every overlay shows what was drawn for it: a window not yet shown, or a change kept
// back for later, still needs a running frame.
bool overlays_current(const Overlay& o) {
  return std::all_of(o.renderer.cpu.begin(), o.renderer.cpu.end(),
                     [](const CpuOverlay& c) { return c.paused || (c.shown && !c.pending); });
}

// Gathers the frame's input, the shell's requests among it, and steps the World; the World's
// phases are all in step().
StepTimes run_simulation(Overlay& o, UiFlags& flags) {
  StepTimes times;
  World& w = o.world;
  ShellFrame shell;
  shell.clear = std::exchange(flags.clear_requested, false);
  const std::optional<WeatherSnow> ws = weather_snapshot(*o.weather);
  shell.physics = snow_kind_change(o, ws ? ws->kind : flags.snow_kind);
  take_tree_config(shell);
  SystemTreeEdit tree_edit;

  const std::uint32_t last_input = last_input_tick();
  // Window events from here on are the next frame's: they may come after this frame's scan.
  DESKTOP_CHANGED.store(false);
  const Clock::time_point now = Clock::now();
  const float dt = now > o.last_frame_at ? std::chrono::duration<float>(now - o.last_frame_at).count() : 0.0f;
  o.last_frame_at = now;

  const Clock::time_point scan_start = Clock::now();
  FrameInput input;
  input.windows = scan_desktop(o);
  times.scan = Clock::now() - scan_start;
  times.drag_active = detect_drag(o.drag, input.windows, key_down(VK_LBUTTON), o.scale, now);

  const std::optional<POINT> cursor = cursor_position();
  input.cursor_valid = cursor ? 1 : 0;
  input.cursor = cursor ? Vec2{static_cast<float>(cursor->x), static_cast<float>(cursor->y)} : Vec2{};

  set_weather_snowing(*o.weather, flags.snowing);
  const SnowfallDecision snow = decide_snowfall(snowfall_facts(ws, flags, o));
  input.rate = snow.rate;
  times.rate = snow.rate;
  times.marks = rest_marks(o, flags, ws, last_input, cursor);

  input.shift = key_down(VK_SHIFT);
  const Clock::time_point step_start = Clock::now();

  const std::uint64_t front = handle_id(GetForegroundWindow());
  const auto found = std::find_if(input.windows.begin(), input.windows.end(),
                                  [&](const DesktopWindow& d) { return d.hwnd == front; });
  shell.foreground = found != input.windows.end() ? std::optional<Rect>(found->frame) : std::nullopt;
  shell.weather = snow.weather;

  input.monitors = o.monitors;
  input.paused = o.paused_rects;
  input.dt = dt;
  // Taken last, just before the step that answers them: a Shift-click on another tree while the
  // tree menu is open must close that menu before its own loop ends it, so no press waits out
  // the desktop scan in the queue.
  drain_hook_clicks();
  shell.pointer = take_hook_grabs();
  shell.tree_edit = tree_edit_input(tree_edit);
  input.shell = std::move(shell);
  const bool edit_mode_before = w.tree_edit_mode;
  step(w, input);
  times.windows = std::move(input.windows);  // the step is done with them
  settle_tree_edit(w, edit_mode_before, o.monitors.empty() ? std::nullopt : std::optional<Rect>(o.monitors.front().work),
                   tree_edit);
  publish_hook_regions(w.grab_regions, w.tree_edit_mode ? tree_grab_rects(w) : std::vector<Rect>{});
  times.step = Clock::now() - step_start;
  return times;
}

struct DrawTimes {
  Clock::duration render{};
  Clock::duration present{};
  bool presented = false;
};

DrawTimes draw_gpu_frame(Overlay& o) {
  DrawTimes t;
  const Clock::time_point start = Clock::now();
  const DrawList& list = build_scene(o.world);
  const Clock::time_point built = Clock::now();
  const GpuError error = draw_gpu(*o.renderer.gpu, list, o.virtual_rect.l, o.virtual_rect.t, o.power_saving);
  const Clock::time_point end = Clock::now();
  t.render = built - start;
  t.present = end - built;
  // A failed frame showed nothing: it counts as skipped.
  t.presented = !error;
  if (error) {
    log_line(fmt::format("gpu draw/present failed, switching to cpu: {}", *error));
    use_cpu_overlays(o, RendererOrigin::CpuAfterGpuFailure);
  }
  return t;
}

DrawTimes draw_cpu_frame(Overlay& o, bool drag_active) {
  DrawTimes t;
  const Clock::time_point start = Clock::now();
  // No GDI operation may still be pending on the DIB memory the rasteriser writes.
  GdiFlush();
  const DrawList& list = build_scene(o.world);
  if (!o.tile_pool) {
    const unsigned helpers = tile_helpers_for_this_machine();
    o.tile_pool = std::make_unique<TilePool>(helpers);
    if (const auto& error = o.tile_pool->start_error())
      log_line(fmt::format("cpu raster: {} of {} tile threads started: {}", o.tile_pool->helpers(), helpers, *error));
  }
  for (CpuOverlay& c : o.renderer.cpu) {
    c.paused = std::find(o.paused_rects.begin(), o.paused_rects.end(), c.monitor) != o.paused_rects.end();
    if (c.paused) {
      if (IsWindowVisible(c.window)) ShowWindow(c.window, SW_HIDE);
      c.shown = false;
      c.pending.reset();
      continue;
    }
    // On battery the frame draws alone rather than wake more cores.
    c.raster.pool = o.power_saving ? nullptr : o.tile_pool.get();
    raster_cpu(c.raster, list, c.pixel_span(), c.width(), c.height(), c.monitor.l, c.monitor.t);
    c.pending = add_pending(c.pending, c.raster.update_rect);
  }
  const Clock::time_point present_start = Clock::now();
  const std::optional<Rect> drag_clip = drag_active ? o.drag.drag_rect : std::nullopt;
  for (CpuOverlay& c : o.renderer.cpu) {
    if (c.paused) continue;
    const CpuPresentPlan plan = plan_cpu_present(c.shown, c.pending, c.monitor, drag_clip);
    if (!plan.send) {
      c.pending = plan.pending_after;
      continue;
    }
    if (present_cpu_overlay(c, plan.dirty)) {
      c.pending = plan.pending_after;
      t.presented = true;
    } else if (!o.blit_failure_logged) {
      // The pending rectangle stays, so the next frame sends the change again.
      o.blit_failure_logged = true;
      log_line(fmt::format("UpdateLayeredWindowIndirect failed: {}", GetLastError()));
    }
  }
  const Clock::time_point end = Clock::now();
  t.render = present_start - start;
  t.present = end - present_start;
  return t;
}

void keep_stats(Overlay& o, const StepTimes& s, const DrawTimes& d, Clock::time_point frame_start) {
  FrameTimes t;
  t.enum_us = whole_us(s.scan);
  t.step_us = whole_us(s.step);
  t.render_us = whole_us(d.render);
  t.present_us = whole_us(d.present);
  t.frame_us = whole_us(Clock::now() - frame_start);
  t.presented = d.presented;
  add_frame(o.stats_window, t);
  add_frame(o.stats_total, t);
  const std::string_view renderer = o.renderer.is_gpu() ? "gpu" : "cpu";
  const Clock::time_point now = Clock::now();
  if (!o.first_stats_logged && now - o.stats_started_at >= FIRST_STATS_AFTER) {
    o.first_stats_logged = true;
    log_line(first_stats_line(renderer, o.stats_total));
  }
  if (now - o.stats_window_at >= STATS_EVERY) {
    StatsContext c;
    c.renderer = renderer;
    c.seconds = std::chrono::duration<double>(now - o.stats_window_at).count();
    c.virtual_rect = o.virtual_rect;
    c.monitors = o.monitors.size();
    c.particles = o.world.particles.size();
    c.window_piles = o.world.piles.size();
    c.power_saving = o.power_saving;
    c.idle_seconds = o.idle_seconds;
    log_line(stats_line(c, o.stats_window));
    o.stats_window_at = now;
    o.stats_window = FrameStats{};
  }
}

// Where the system does not report other processes' window events (Wine does not), a resting
// frame looks at the desktop itself once a second: the scan alone, compared with the one the
// last running frame had.
constexpr auto REST_SCAN_EVERY = 1s;

bool desktop_as_it_was(Overlay& o, Clock::time_point now) {
  if (now - o.rest_scanned_at < REST_SCAN_EVERY) return true;
  o.rest_scanned_at = now;
  return scan_desktop(o) == o.rest_windows;
}

// A frame at rest: what a paused frame does, the overlays left as they are. It counts in the
// statistics as a frame that sent nothing.
bool resting_frame(Overlay& o, FrameMode mode, Clock::time_point start) {
  keep_stats(o, StepTimes{}, DrawTimes{}, start);
  wait_as_paused(o, mode);
  return true;
}

}  // namespace

bool frame(Overlay& o, FrameMode mode) {
  if (mode == FrameMode::Shutdown) {
    unwatch_desktop(o);
    // The snow goes first, at once; the windows and the icon may take the system a while.
    blank_renderer(o.renderer);
    remove_tray_icon(o);
    replace_renderer(o.renderer);
    DestroyWindow(o.tray_window);
    o.tray_window = nullptr;
    return false;
  }
  if (mode == FrameMode::Timer && Clock::now() < o.deadline) return true;

  UiFlags& flags = ui_flags();
  // A new update status shows in an open settings window within one frame.
  if (o.update->update_status.take_refresh()) settings_refresh();
  if (flags.taskbar_recreated) {
    flags.taskbar_recreated = false;
    Shell_NotifyIconW(NIM_ADD, &o.tray_icon);
  }
  if (flags.renderer_toggle_requested) {
    flags.renderer_toggle_requested = false;
    toggle_renderer(o, flags);
  }

  const Clock::time_point start = Clock::now();
  if (start - o.env_checked_at >= ENV_CHECK_EVERY) {
    check_environment(o, flags, start);
  } else if (flags.displays_changed) {
    flags.displays_changed = false;
    check_environment(o, flags, start);
  }
  if (start - o.verdicts_cleared_at >= VERDICTS_KEPT) {
    o.verdicts_cleared_at = start;
    o.window_verdicts.clear();
  }
  if (start - o.screen_checked_at >= SCREEN_CHECK_EVERY) {
    o.screen_checked_at = start;
    check_screens(o);
  }
  if (mode == FrameMode::Loop) run_update_step(o, flags, start);

  // Screen sharing and the decision to pause.
  const ShyMode shy = SHY_MODE.load();
  ShyFacts shy_facts;
  shy_facts.mode = shy;
  shy_facts.sharing = SCREEN_SHARING.load();
  shy_facts.hide_snow = SHY_HIDE_SNOW.load();
  shy_facts.shy_paused = o.shy_paused;
  shy_facts.dressed_snowman = has_dressed_snowman(o.world);
  const ShyOutcome shy_out = advance_shy(o.shy, shy_facts, start);
  o.world.hurry_snowmen = shy == ShyMode::WhileSharing;
  set_hide_snowmen(o.world, shy_out.hidden);
  PauseFacts pause;
  pause.away = o.pause_reason.has_value();
  pause.hide_snow = shy_out.hide_snow;
  pause.all_paused = all_monitors_paused(o.monitors, o.paused_rects);
  pause.mode = shy;
  const PauseDecision decision = decide_pause(pause, o.shy_paused, o.shy_reason);
  if (decision.line) log_line(*decision.line);
  if (decision.paused) return paused_frame(o, mode);
  watch_desktop(o);
  // The marks are read only while the last running frame left the frames free to rest.
  if (o.rest.ready && !o.overlay_hidden && o.desktop_watched &&
      rest_frame_due(o.rest, rest_marks(o, flags, weather_snapshot(*o.weather), last_input_tick(), cursor_position()),
                     DESKTOP_CHANGED.load(), requests_waiting(flags)) &&
      desktop_as_it_was(o, start)) {
    return resting_frame(o, mode, start);
  }
  show_overlays_again(o);

  StepTimes step_times = run_simulation(o, flags);
  const DrawTimes draw_times = o.renderer.is_gpu() ? draw_gpu_frame(o) : draw_cpu_frame(o, step_times.drag_active);
  keep_stats(o, step_times, draw_times, start);
  RestFacts rest;
  rest.world_at_rest = world_at_rest(o.world);
  rest.rate = step_times.rate;
  rest.drag_active = step_times.drag_active;
  rest.overlays_current = overlays_current(o);
  note_running_frame(o.rest, rest, std::move(step_times.marks));
  o.rest_windows = std::move(step_times.windows);
  o.rest_scanned_at = start;

  // The deadline counts from the frame start, so a slow frame is followed at once by the next.
  o.deadline = start + frame_period(o.renderer.is_gpu(), step_times.drag_active, o.idle_seconds);
  if (mode == FrameMode::Loop && Clock::now() < o.deadline) std::this_thread::sleep_until(o.deadline);
  return true;
}

}  // namespace korvel
