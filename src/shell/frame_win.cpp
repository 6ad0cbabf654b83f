// The frame step as the ordered list of its phases, top to bottom as they run. Each decision's
// Windows half sits beside its pure file (pause_win, sharing_pause_win, rest_win,
// desktop_scan_win, overlay_order_win, snowfall_rule_win, frame_trees_win, frame_draw_win); the
// World is written only by `step` and by the phases named here for it.
#include "shell/frame_win.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/window_queries_win.h"
#include "scene/scene.h"
#include "sim/regions.h"
#include "sim/rest.h"
#include "sim/shy.h"
#include "sim/tree_world.h"
#include "ui/settings_window_win.h"
#include "ui/tree_edit.h"
#include "ui/ui_flags.h"
#include "ui/update_step.h"
#include "update/update_paths.h"
#include "update/update_status.h"
#include "weather/weather_state.h"
#include "shell/desktop_scan_win.h"
#include "shell/frame_draw_win.h"
#include "shell/frame_stats.h"
#include "shell/frame_trees_win.h"
#include "shell/mouse_hook.h"
#include "shell/notice_balloon_win.h"
#include "shell/overlay_order_win.h"
#include "shell/pause_win.h"
#include "shell/rest_win.h"
#include "shell/sharing_pause_win.h"
#include "shell/snowfall_rule_win.h"
#include "shell/tray_win.h"
#include "shell/window_drag.h"

namespace korvel {
namespace {

// What a running frame measures and keeps beside the step's input, for the drawing, the
// statistics and the rest.
struct RunningFrame {
  Clock::duration scan{};        // the desktop scan
  Clock::time_point step_start;  // the step's time runs from the Shift read to the hook's regions
  Clock::duration step{};
  bool drag_active = false;      // a window drag is being followed
  RestMarks marks;               // what the step read that no window event reports
};

// The Shutdown frame: the snow goes first, at once; the windows and the icon may take the system
// a while.
bool last_frame(Overlay& o) {
  unwatch_desktop(o);
  blank_renderer(o.renderer);
  remove_tray_icon(o.tray_icon, o.workers);
  replace_renderer(o.renderer);
  o.tray_window.reset();
  return false;
}

// The update step's notices go to the tray balloon.
class SystemUpdateStep final : public UpdateStepSystem {
 public:
  void show_balloon(UpdateHub& hub, const Notice& notice) override { show_notice_balloon(hub, notice); }
  std::optional<std::filesystem::path> program() override { return own_exe_path(); }
};

// Once a second in the main loop: notices, the rollback guard and the install request.
void run_update_step(Overlay& o, UiFlags& flags, Clock::time_point now) {
  if (!o.update_state) o.update_state = new_update_state(now);
  UpdateFrame facts;
  facts.now = now;
  facts.away = o.pause_reason.has_value();
  facts.full_screen = !o.screen_pauses.empty();
  SystemUpdateStep system;
  if (update_step(*o.update, *o.update_state, facts, system)) flags.quit = true;
}

// Seconds since the previous frame (0 when the clock went back), which this one becomes.
float advance_frame_time(Overlay& o, Clock::time_point now) {
  const float dt = now > o.last_frame_at ? std::chrono::duration<float>(now - o.last_frame_at).count() : 0.0f;
  o.last_frame_at = now;
  return dt;
}

std::optional<Rect> foreground_frame(const std::vector<DesktopWindow>& scan) {
  const std::uint64_t front = handle_id(GetForegroundWindow());
  for (const DesktopWindow& d : scan) {
    if (d.hwnd == front) return d.frame;
  }
  return std::nullopt;
}

// The step's input up to the hook's: the shell's requests, the desktop scan with the drag, the
// cursor, the snowfall and the keys, in the order the frame reads them.
FrameInput gather_input(Overlay& o, UiFlags& flags, TreeEditSystem& tree_edit, RunningFrame& run) {
  FrameInput input;
  ShellFrame& shell = input.shell.emplace();
  shell.clear = std::exchange(flags.clear_requested, false);
  const std::optional<WeatherSnow> ws = weather_snapshot(*o.weather);
  shell.physics = take_snow_kind(o, ws, flags.snow_kind);
  take_tree_config(shell, tree_edit);

  const std::uint32_t last_input = last_input_tick();
  forget_desktop_events();
  const Clock::time_point now = Clock::now();
  input.dt = advance_frame_time(o, now);

  const Clock::time_point scan_start = Clock::now();
  input.windows = scan_desktop(o);
  run.scan = Clock::now() - scan_start;
  run.drag_active = detect_drag(o.drag, input.windows, key_down(VK_LBUTTON), o.scale, now);

  const std::optional<POINT> cursor = cursor_position();
  input.cursor_valid = cursor ? 1 : 0;
  input.cursor = cursor ? Vec2{static_cast<float>(cursor->x), static_cast<float>(cursor->y)} : Vec2{};
  const SnowfallDecision snow = frame_snowfall(o, flags, ws);
  input.rate = snow.rate;
  run.marks = rest_marks(o, flags, ws, last_input, cursor);

  input.shift = key_down(VK_SHIFT);
  run.step_start = Clock::now();
  shell.foreground = foreground_frame(input.windows);
  shell.weather = snow.weather;
  input.monitors = o.monitors;
  input.paused = o.paused_rects;
  return input;
}

// Taken last, just before the step that answers them: a Shift-click on another tree while the
// tree menu is open must close that menu before its own loop ends it, so no press waits out the
// desktop scan in the queue.
void take_hook_input(ShellFrame& shell, TreeEditSystem& tree_edit) {
  drain_hook_clicks();
  shell.pointer = take_hook_grabs();
  shell.tree_edit = tree_edit_input(tree_edit);
}

std::optional<Rect> primary_work_area(const Overlay& o) {
  return o.monitors.empty() ? std::nullopt : std::optional<Rect>(o.monitors.front().work);
}

void keep_stats(Overlay& o, const RunningFrame& run, const DrawTimes& draw, Clock::time_point frame_start) {
  FrameTimes t;
  t.enum_us = whole_us(run.scan);
  t.step_us = whole_us(run.step);
  t.render_us = whole_us(draw.render);
  t.present_us = whole_us(draw.present);
  t.frame_us = whole_us(Clock::now() - frame_start);
  t.presented = draw.presented;
  StatsContext c;
  c.renderer = o.renderer.is_gpu() ? "gpu" : "cpu";
  c.virtual_rect = o.virtual_rect;
  c.monitors = o.monitors.size();
  c.particles = o.world.particles.size();
  c.window_piles = o.world.piles.size();
  c.power_saving = o.power_saving;
  c.idle_seconds = o.idle_seconds;
  for (const std::string& line : keep_frame_stats(o.stats, t, Clock::now(), c)) log_line(line);
}

// A frame at rest: what a paused frame does, the overlays left as they are. It counts in the
// statistics as a frame that sent nothing.
bool resting_frame(Overlay& o, FrameMode mode, Clock::time_point start) {
  keep_stats(o, RunningFrame{}, DrawTimes{}, start);
  wait_as_paused(o, mode);
  return true;
}

// The deadline counts from the frame start, so a slow frame is followed at once by the next.
void pace(Overlay& o, FrameMode mode, Clock::time_point start, bool drag_active) {
  o.deadline = start + frame_period(o.renderer.is_gpu(), drag_active, o.idle_seconds);
  if (mode == FrameMode::Loop && Clock::now() < o.deadline) std::this_thread::sleep_until(o.deadline);
}

// The frame's running part: input, step, drawing, statistics, rest and pacing.
bool running_frame(Overlay& o, FrameMode mode, UiFlags& flags, Clock::time_point start) {
  show_overlays_again(o);
  RunningFrame run;
  SystemTreeEdit tree_edit;
  FrameInput input = gather_input(o, flags, tree_edit, run);
  take_hook_input(*input.shell, tree_edit);
  const bool edit_mode_before = o.world.tree_edit_mode;
  step(o.world, input);
  settle_tree_edit(o.world, edit_mode_before, primary_work_area(o), tree_edit, system_tray_poster());
  publish_hook_regions(o.world.grab_regions, o.world.tree_edit_mode ? tree_grab_rects(o.world) : std::vector<Rect>{});
  run.step = Clock::now() - run.step_start;

  const Clock::time_point render_start = Clock::now();
  const DrawList& list = build_scene(o.world);
  const DrawTimes draw = draw_frame(o, list, render_start, run.drag_active);
  keep_stats(o, run, draw, start);
  note_frame_for_rest(o, {world_at_rest(o.world), input.rate, run.drag_active, overlays_current(o)},
                      std::move(run.marks), std::move(input.windows), start);
  pace(o, mode, start, run.drag_active);
  return true;
}

}  // namespace

bool frame(Overlay& o, FrameMode mode) {
  if (mode == FrameMode::Shutdown) return last_frame(o);
  if (mode == FrameMode::Timer && Clock::now() < o.deadline) return true;

  UiFlags& flags = ui_flags();
  // A new update status shows in an open settings window within one frame.
  if (o.update->update_status.take_refresh()) settings_refresh();
  if (std::exchange(flags.taskbar_recreated, false)) Shell_NotifyIconW(NIM_ADD, &o.tray_icon);
  if (std::exchange(flags.renderer_toggle_requested, false)) toggle_renderer(o, flags);

  const Clock::time_point start = Clock::now();
  if (take_environment_check(o, flags, start)) {
    set_animations_off(o.world, client_animations_off());
    check_power_and_away(o, flags);
    follow_monitors(o);
    put_overlays_on_top(o.renderer);
    // About once a second an open settings window catches up with the program's state.
    settings_refresh();
  }
  age_window_verdicts(o, start);
  if (take_screen_check(o, start)) check_screens(o);
  if (mode == FrameMode::Loop) run_update_step(o, flags, start);

  const FrameShy shy = advance_frame_shy(o, start);
  apply_shy_snowmen(o.world, shy.outcome.hidden, shy.outcome.hurry);
  if (frame_paused(o, shy)) return paused_frame(o, mode);
  watch_desktop(o);
  if (frame_may_rest(o, flags, start)) return resting_frame(o, mode, start);
  return running_frame(o, mode, flags, start);
}

}  // namespace korvel
