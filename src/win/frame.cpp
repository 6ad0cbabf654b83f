/*
 * Holds the decisions of the frame loop as functions on plain facts: why drawing pauses, which
 * windows the scan keeps, whether a window is being dragged, what takes a mouse press and how long
 * a frame lasts. What must last from frame to frame sits in state that the caller owns and passes
 * in, and the functions that track pauses return log text only when something changed.
 * decide_pause weighs being away, hidden snow and paused monitors against each other, in that
 * order.
 */
#include "win/frame.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/geometry_text.h"
#include "sim/figures.h"
#include "sim/regions.h"
#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {
namespace {

constexpr std::uint32_t CAPTION_BITS = 0x00C00000;  // WS_CAPTION: WS_BORDER | WS_DLGFRAME
constexpr std::uint32_t QUNS_RUNNING_D3D_FULL_SCREEN = 3;
constexpr std::uint32_t QUNS_PRESENTATION_MODE = 4;
constexpr float SHY_SNOW_DELAY_S = 3.0f;     // the snow hides this long after the snowmen
constexpr float SHY_RETURN_AFTER_S = 5.0f;   // the snowmen stay away this long after sharing
constexpr auto DRAG_HOLD = std::chrono::milliseconds(700);
constexpr std::int32_t MIN_SCAN_WIDTH = 100;
constexpr std::int32_t MIN_SCAN_HEIGHT = 40;

bool covers(const Rect& outer, const Rect& inner) {
  return outer.l <= inner.l && outer.t <= inner.t && outer.r >= inner.r && outer.b >= inner.b;
}

bool holds_monitor(const std::vector<ScreenPause>& list, const Rect& monitor) {
  return std::any_of(list.begin(), list.end(), [&](const ScreenPause& p) { return p.monitor == monitor; });
}

std::uint64_t average(std::uint64_t sum, std::uint64_t frames) { return sum / std::max<std::uint64_t>(frames, 1); }

Rect join_rects(const Rect& a, const Rect& b) {
  return {std::min(a.l, b.l), std::min(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

std::int32_t floor_px(float v) { return to_int<std::int32_t>(std::floor(v)); }

}  // namespace

std::optional<std::string_view> away_reason(const AwayFacts& f) {
  if (f.ignore_away) return std::nullopt;
  if (f.session_locked || !f.input_desktop_open) return "screen locked";
  if (f.display_off) return "display asleep";
  if (f.screen_saver) return "screen saver";
  return std::nullopt;
}

std::optional<std::string> update_pause_reason(std::optional<std::string>& pause_reason,
                                               std::optional<std::string_view> reason) {
  if (!reason) {
    if (!pause_reason) return std::nullopt;
    pause_reason.reset();
    return "resume: someone is back";
  }
  // An empty pause_reason equals no reason, so the first pause gets past this line. A change from
  // one reason to another logs a new pause with no resume between.
  if (pause_reason == *reason) return std::nullopt;
  pause_reason = std::string(*reason);
  return fmt::format("pause: {}", *reason);
}

bool is_shell_class(std::string_view c) {
  return c == "Progman" || c == "WorkerW" || c == "Shell_TrayWnd" || c == "Shell_SecondaryTrayWnd";
}

namespace {

// The desktop window itself: the foreground window when nothing else is, and of the size of its
// monitor without a caption, but never an application.
constexpr std::string_view DESKTOP_WINDOW_CLASS = "#32769";

bool counts_as_application(const std::optional<std::string>& class_name) {
  return class_name && !is_shell_class(*class_name) && *class_name != DESKTOP_WINDOW_CLASS;
}

}  // namespace

std::vector<ScreenPause> screen_pause_list(const ScreenFacts& facts) {
  std::vector<ScreenPause> list;
  const ForegroundFacts& f = facts.foreground;
  // One monitor appears once: a second reason for it would log a second pause line and
  // double it in the paused rectangles.
  const auto add = [&](const Rect& monitor, std::string reason) {
    if (!holds_monitor(list, monitor)) list.push_back({monitor, std::move(reason)});
  };
  if (!facts.snow_over_maximized && f.exists && f.zoomed && !f.iconic && f.visible &&
      counts_as_application(f.class_name) && f.monitor) {
    add(*f.monitor, fmt::format("maximized window class={}", *f.class_name));
  }
  if (facts.snow_over_fullscreen) return list;
  if (facts.notification_state && (*facts.notification_state == QUNS_RUNNING_D3D_FULL_SCREEN ||
                                   *facts.notification_state == QUNS_PRESENTATION_MODE)) {
    // The notification state names no monitor, so the foreground window's is taken, or the primary
    // one when there is no such window.
    const std::optional<Rect> monitor = f.exists ? f.monitor : facts.primary_monitor;
    if (monitor) add(*monitor, fmt::format("notification state {}", *facts.notification_state));
  }
  // Both caption bits must be set to count as a caption: a style with only 0x00800000 of them can
  // still pass as full screen. Zoomed windows are left to the maximized test, so with
  // snow_over_maximized on they do not pause their monitor here.
  if (f.exists && counts_as_application(f.class_name) && !f.zoomed &&
      (f.style & CAPTION_BITS) != CAPTION_BITS && f.rect && f.monitor && covers(*f.rect, *f.monitor)) {
    add(*f.monitor, fmt::format("full-screen window class={} rect={}", *f.class_name, debug_text(*f.rect)));
  }
  return list;
}

std::vector<std::string> update_screen_pauses(std::vector<ScreenPause>& screen_pauses,
                                              std::vector<Rect>& paused_rects, std::vector<ScreenPause> next) {
  std::vector<std::string> lines;
  for (const ScreenPause& p : next) {
    // Only the monitor is compared: when the reason changes on a monitor that stays paused, the
    // new reason is stored without a line. Both loops need the old list, so it is replaced after
    // them.
    if (!holds_monitor(screen_pauses, p.monitor)) {
      lines.push_back(fmt::format("pause: monitor {} ({})", debug_text(p.monitor), p.reason));
    }
  }
  for (const ScreenPause& p : screen_pauses) {
    if (!holds_monitor(next, p.monitor)) lines.push_back(fmt::format("resume: monitor {}", debug_text(p.monitor)));
  }
  screen_pauses = std::move(next);
  paused_rects.clear();
  for (const ScreenPause& p : screen_pauses) paused_rects.push_back(p.monitor);
  return lines;
}

bool all_monitors_paused(std::span<const Monitor> monitors, std::span<const Rect> paused_rects) {
  // std::all_of is true for an empty range, so without this test having no monitors would count as
  // all of them paused.
  if (monitors.empty() || paused_rects.empty()) return false;
  return std::all_of(monitors.begin(), monitors.end(), [&](const Monitor& m) {
    return std::find(paused_rects.begin(), paused_rects.end(), m.rect) != paused_rects.end();
  });
}

ShyMode shy_mode_of(std::uint8_t byte) { return byte >= 2 ? ShyMode::Off : static_cast<ShyMode>(byte); }

// Advances two timers by the time since the previous call, 0 on the first: hidden_for while the
// snowmen are away, unshared_for since sharing ended. The sharing timer runs in each mode, so a
// switch to WhileSharing just after a share still keeps them hidden.
ShyOutcome advance_shy(ShyState& s, const ShyFacts& f, Clock::time_point now) {
  const float d = s.clock ? std::chrono::duration<float>(now - *s.clock).count() : 0.0f;
  s.clock = now;
  s.unshared_for = f.sharing ? 0.0f : s.unshared_for + d;
  // The snow need not wait when no dressed snowman has to leave first, or when it is already
  // paused for this. Without the latter, a snowman dressed during the pause could bring the snow
  // back.
  const bool ready = f.shy_paused || !f.dressed_snowman;
  ShyOutcome out;
  switch (f.mode) {
    case ShyMode::Off:
      s.hidden_for = 0;
      break;
    case ShyMode::HideNow:
      s.hidden_for += d;
      out.hidden = true;
      out.hide_snow = f.hide_snow && (ready || s.hidden_for >= SHY_SNOW_DELAY_S);
      break;
    case ShyMode::WhileSharing:
      // After sharing ends, 4.9 s keeps the snowmen hidden and 5.0 s brings them back. A new share
      // within that time goes on with the same hidden_for, so the snow's delay does not start
      // again.
      out.hidden = f.sharing || s.unshared_for < SHY_RETURN_AFTER_S;
      s.hidden_for = out.hidden ? s.hidden_for + d : 0.0f;
      out.hide_snow = f.hide_snow && out.hidden && (ready || s.hidden_for >= SHY_SNOW_DELAY_S);
      break;
  }
  return out;
}

bool has_dressed_snowman(const World& world) {
  for (const FigureGroup& g : world.figure_groups) {
    if (g.state == GroupState::Hidden || g.members.empty()) continue;
    const std::uint32_t top = g.members.back();
    for (const Figure& f : world.figures) {
      if (f.id == top && f.dress) return true;
    }
  }
  return false;
}

// shy_paused remembers that a pause line for hidden snow was written, so that line is logged once
// and can be paired with a resume line. shy_reason keeps its words, since the mode may have
// changed by then. When being away or a pause of all monitors takes over, the flag is cleared
// without a resume line, because drawing does not resume.
PauseDecision decide_pause(const PauseFacts& f, bool& shy_paused, std::string& shy_reason) {
  PauseDecision d;
  if (f.away) {
    shy_paused = false;
    d.paused = true;
    return d;
  }
  if (f.hide_snow) {
    d.paused = true;
    if (f.all_paused) {
      shy_paused = false;
    } else if (!shy_paused) {
      shy_reason = f.mode == ShyMode::HideNow ? "snowmen hidden" : "sharing screen";
      d.line = fmt::format("pause: {}", shy_reason);
      shy_paused = true;
    }
    return d;
  }
  if (shy_paused) {
    shy_paused = false;
    if (f.all_paused) {
      d.paused = true;
    } else {
      d.line = fmt::format("resume (was: {})", shy_reason);
    }
    return d;
  }
  d.paused = f.all_paused;
  return d;
}

// EX_APPWINDOW outweighs EX_TOOLWINDOW, but not the no-activate or transparent styles. An unknown
// class name passes, which scan_window uses to run the other tests before the name is read.
bool window_verdict(std::uint32_t ex_style, std::int32_t title_length, const std::optional<std::string>& class_name) {
  if ((ex_style & EX_TOOLWINDOW) && !(ex_style & EX_APPWINDOW)) return false;
  if (ex_style & (EX_NOACTIVATE | EX_TRANSPARENT)) return false;
  if (title_length == 0) return false;
  return !(class_name && is_shell_class(*class_name));
}

// The first monitor that holds the middle of the top edge decides. The 8 px margin also matches a
// frame that sticks out slightly above its monitor, and such a frame is then refused: with a
// monitor top of 0, a window top from -8 to 1 gives false, and 2 gives true unless the window is
// zoomed.
bool top_on_screen(const Rect& f, std::span<const Monitor> monitors, bool zoomed) {
  const std::int32_t cx =
      f.l + static_cast<std::int32_t>(static_cast<std::uint32_t>(f.r - f.l) / 2u);
  for (const Monitor& m : monitors) {
    const Rect& mon = m.rect;
    if (mon.l <= cx && cx < mon.r && mon.t - 8 <= f.t && f.t < mon.b) return f.t > mon.t + 1 && !zoomed;
  }
  return false;
}

void scan_window(std::uint64_t hwnd, WindowProbe& probe, ScanContext& c) {
  if (std::find(c.own_windows.begin(), c.own_windows.end(), hwnd) != c.own_windows.end()) return;
  if (!probe.visible() || probe.iconic()) return;
  const auto cached = c.verdicts->find(hwnd);
  // Styles, title and class are judged once per window handle and the answer is reused;
  // visibility, cloaking and the frame are asked anew, as they change while a window lives.
  if (cached != c.verdicts->end()) {
    if (!cached->second) return;
  } else {
    const std::uint32_t ex = probe.ex_style();
    // The cheap tests first: the class name is read only for windows that pass them.
    bool ok = window_verdict(ex, probe.title_length(), std::nullopt);
    if (ok) ok = window_verdict(ex, 1, probe.class_name());
    c.verdicts->emplace(hwnd, ok);
    if (!ok) return;
  }
  if (probe.cloaked()) return;
  const std::optional<Rect> frame = probe.frame();
  if (!frame) return;
  if (frame->r - frame->l < MIN_SCAN_WIDTH || frame->b - frame->t < MIN_SCAN_HEIGHT) return;
  DesktopWindow w;
  w.hwnd = hwnd;
  w.frame = *frame;
  w.top = top_on_screen(*frame, c.monitors, probe.zoomed()) ? 1 : 0;
  c.out->push_back(w);
}

// A drag is seen from window frames that differ between two scans while the left button is down; a
// window seen for the first time does not count as moved. The area stays in force for 700 ms after
// the last such movement, so a short stop of the hand does not end it.
bool detect_drag(DragState& s, std::span<const DesktopWindow> scan, bool left_button, float scale,
                 Clock::time_point frame_start) {
  std::optional<Rect> moved;
  std::map<std::uint64_t, Rect> next;
  for (const DesktopWindow& w : scan) {
    next.emplace(w.hwnd, w.frame);
    const auto old = s.window_rects.find(w.hwnd);
    if (old == s.window_rects.end() || old->second == w.frame) continue;
    const Rect both = join_rects(old->second, w.frame);
    moved = moved ? join_rects(*moved, both) : both;
  }
  // Stored with or without the button, so a move made before the press is not taken for a drag
  // later.
  s.window_rects = std::move(next);
  if (left_button && moved) {
    // At scale 1 a window moved from (100, 300, 500, 600) to (110, 300, 510, 600) spans (100, 300,
    // 510, 600), which grows to (60, 80, 550, 660).
    Rect grown{moved->l - floor_px(40 * scale), moved->t - floor_px(220 * scale), moved->r + floor_px(40 * scale),
               moved->b + floor_px(60 * scale)};
    if (s.drag_rect && s.hold_until > frame_start) grown = join_rects(grown, *s.drag_rect);
    s.drag_rect = grown;
    s.hold_until = frame_start + DRAG_HOLD;
  }
  if (s.drag_rect && s.hold_until > frame_start) return true;
  s.drag_rect.reset();
  return false;
}

// An override wins over the level, but neither counts while it is not snowing, and power saving
// halves both: an override of 0.8 becomes 0.4. Levels above 3 are read as 3 to stay inside the
// table.
float snowfall_rate(bool snowing, std::optional<std::uint8_t> level, std::optional<float> intensity_override,
                    bool power_saving) {
  float rate = 0;
  if (snowing) {
    if (intensity_override) {
      rate = *intensity_override;
    } else if (level) {
      rate = RATE_OF_LEVEL[std::min<std::uint8_t>(*level, 3)];
    }
  }
  return power_saving ? rate * 0.5f : rate;
}

void set_blizzard(World& world, bool blizzard) {
  // A direction is drawn only when a blizzard starts with the storm all but gone; while an old
  // storm still fades, a new draw could flip its wind, so the drift is kept. Repeated calls with
  // the same value draw no random number.
  if (blizzard && !world.blizzard && world.storm < 0.01f) {
    const float u = uniform(world.rng);
    world.drift = u < 0.5f ? -1.0f : 1.0f;
  }
  world.blizzard = blizzard;
}

namespace {

// Radius of the circles at the edited tree's top corners, px at scale 1.
constexpr float TREE_HANDLE_RADIUS = 12;

// The edited tree takes the press: by a top corner to resize it, anywhere else to move it.
bool hold_tree(World& w, float x, float y) {
  // Only the last tree in the list that is not removed can be held; when it does not qualify, none
  // before it is tried.
  Tree* front = nullptr;
  for (auto it = w.trees.rbegin(); it != w.trees.rend(); ++it) {
    if (!it->removed) {
      front = &*it;
      break;
    }
  }
  if (!front || !front->spec.on || !front->placement || front->covered) return false;
  const Rect& r = front->placement->rect;
  const HandleHit hit = point_in_capsule(r, x, y, TREE_HANDLE_RADIUS * w.scale);
  HeldTree& h = w.held_tree;
  if (hit.kind == HandleHit::Kind::LeftHandle || hit.kind == HandleHit::Kind::RightHandle) {
    const bool right = hit.kind == HandleHit::Kind::RightHandle;
    h.handle = 1;
    h.corner = right ? 1 : 0;
    h.offset = {static_cast<float>(right ? r.r : r.l) - x, static_cast<float>(r.t) - y};
  } else {
    // A move keeps the cursor where it took the tree: the centre follows at this offset.
    h.handle = 0;
    h.corner = 0;
    // For a rect from 100 to 200 pressed at x = 130 the offset is 20, and 130 + 20 is the centre,
    // 150.
    h.offset = {-(x - (static_cast<float>(r.l) + static_cast<float>(r.r)) / 2), 0};
  }
  h.held_tree_item = static_cast<std::int32_t>(front->config_index);
  h.captured_index = front->config_index;
  h.captured_spec = front->spec;
  return true;
}

}  // namespace

// True means the press was taken, also when something is already held. The order sets what wins
// where things overlap: figure, edited tree, snowball, then picking a tree.
bool press_at(World& w, float x, float y) {
  if (w.held || w.held_tree.held_tree_item != -1) return true;
  if (w.tree_edit_mode) {
    const std::vector<Rect> rects = tree_grab_rects(w);
    const bool inside = std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
      return static_cast<float>(r.l) <= x && x < static_cast<float>(r.r) && static_cast<float>(r.t) <= y &&
             y < static_cast<float>(r.b);
    });
    // In edit mode a press outside the tree areas reaches neither figures nor snow; with shift it
    // may still pick a tree.
    if (!inside) return w.shift && pick_tree(w, x, y);
  }
  if (grab_figure(w, x, y)) return true;
  if (w.tree_edit_mode && hold_tree(w, x, y)) return true;
  if (scoop_snowball(w, x, y)) return true;
  return pick_tree(w, x, y);
}

std::string press_line(std::int32_t x, std::int32_t y, bool success) {
  return fmt::format("shift press at ({},{}): {}", x, y, success ? "grabbed or scooped a snowball" : "nothing to grab");
}

void add_frame(FrameStats& s, const FrameTimes& t) {
  s.frames += 1;
  (t.presented ? s.presented : s.skipped) += 1;
  s.enum_us += t.enum_us;
  s.step_us += t.step_us;
  s.render_us += t.render_us;
  s.present_us += t.present_us;
  s.worst_present_us = std::max(s.worst_present_us, t.present_us);
  s.worst_frame_us = std::max(s.worst_frame_us, t.frame_us);
}

std::uint64_t whole_us(Clock::duration d) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  // A negative duration becomes 0, since the cast to unsigned would turn it into a huge number.
  return us > 0 ? static_cast<std::uint64_t>(us) : 0;
}

std::string first_stats_line(std::string_view renderer, const FrameStats& s) {
  return fmt::format(
      "first 5s: renderer={} frames={} worst_present_us={} worst_frame_us={} avg_present_us={} avg_render_us={} "
      "avg_step_us={} avg_enum_us={}",
      renderer, s.frames, s.worst_present_us, s.worst_frame_us, average(s.present_us, s.frames),
      average(s.render_us, s.frames), average(s.step_us, s.frames), average(s.enum_us, s.frames));
}

std::string stats_line(const StatsContext& c, const FrameStats& s) {
  const double fps = c.seconds > 0 ? static_cast<double>(s.frames) / c.seconds : 0.0;
  return fmt::format(
      "stats: renderer={} fps={:.1f} presented={} skipped={} enum_windows_us={} step_us={} render_us={} "
      "present_us={} worst_present_us={} virtual={}x{} monitors={} particles={} windows={} battery={} idle_s={:.0f}",
      c.renderer, fps, s.presented, s.skipped, average(s.enum_us, s.frames), average(s.step_us, s.frames),
      average(s.render_us, s.frames), average(s.present_us, s.frames), s.worst_present_us,
      c.virtual_rect.r - c.virtual_rect.l, c.virtual_rect.b - c.virtual_rect.t, c.monitors, c.particles,
      c.window_piles, c.power_saving, c.idle_seconds);
}

// With the GPU a drag changes nothing, and 300 s of idling slow the loop from 4 ms to about 33 ms.
// Without it idle time changes nothing, and a drag lengthens the period from about 33 ms to 50 ms.
Clock::duration frame_period(bool gpu, bool drag_active, double idle_seconds) {
  using std::chrono::microseconds;
  constexpr microseconds THIRTY_FPS(33333);
  if (gpu) return idle_seconds >= 300.0 ? Clock::duration(THIRTY_FPS) : Clock::duration(std::chrono::milliseconds(4));
  return drag_active ? Clock::duration(std::chrono::milliseconds(50)) : Clock::duration(THIRTY_FPS);
}

}  // namespace korvel
