#include "shell/pause.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/geometry_text.h"

namespace korvel {
namespace {

constexpr std::uint32_t CAPTION_BITS = 0x00C00000;  // WS_CAPTION: WS_BORDER | WS_DLGFRAME
constexpr std::uint32_t QUNS_RUNNING_D3D_FULL_SCREEN = 3;
constexpr std::uint32_t QUNS_PRESENTATION_MODE = 4;

bool holds_monitor(const std::vector<ScreenPause>& list, const Rect& monitor) {
  return std::any_of(list.begin(), list.end(), [&](const ScreenPause& p) { return p.monitor == monitor; });
}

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
    const std::optional<Rect> monitor = f.exists ? f.monitor : facts.primary_monitor;
    if (monitor) add(*monitor, fmt::format("notification state {}", *facts.notification_state));
  }
  if (f.exists && counts_as_application(f.class_name) && !f.zoomed &&
      (f.style & CAPTION_BITS) != CAPTION_BITS && f.rect && f.monitor && contains(*f.rect, *f.monitor)) {
    add(*f.monitor, fmt::format("full-screen window class={} rect={}", *f.class_name, debug_text(*f.rect)));
  }
  return list;
}

std::vector<std::string> update_screen_pauses(std::vector<ScreenPause>& screen_pauses,
                                              std::vector<Rect>& paused_rects, std::vector<ScreenPause> next) {
  std::vector<std::string> lines;
  for (const ScreenPause& p : next) {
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
  if (monitors.empty() || paused_rects.empty()) return false;
  return std::all_of(monitors.begin(), monitors.end(), [&](const Monitor& m) {
    return std::find(paused_rects.begin(), paused_rects.end(), m.rect) != paused_rects.end();
  });
}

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

}  // namespace korvel
