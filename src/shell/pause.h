// When the snow pauses and why, over plain inputs: the away reasons (the screen is locked, the
// display sleeps, the screen saver runs), the monitors that a full-screen application or the
// maximised foreground window takes, and the one decision that joins them with the shy rule.
// pause_win.cpp gathers the facts from the system; the lines to log are returned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "ui/snow_state.h"

namespace korvel {

// ---- Away ----

struct AwayFacts {
  bool ignore_away = false;         // --ignore-away
  bool session_locked = false;      // the session-lock notification said so
  bool input_desktop_open = true;   // OpenInputDesktop succeeded: this desktop has the input
  bool display_off = false;         // the console display sleeps
  bool screen_saver = false;        // the screen saver runs
};

// "screen locked", "display asleep", "screen saver" or none.
std::optional<std::string_view> away_reason(const AwayFacts& facts);

// Stores a new away reason; the line to log for the change, if any ("pause: {}" or
// "resume: someone is back").
std::optional<std::string> update_pause_reason(std::optional<std::string>& pause_reason,
                                               std::optional<std::string_view> reason);

// ---- Full-screen applications and maximised windows, per monitor ----

struct ScreenPause {
  Rect monitor;        // the monitor's full rectangle
  std::string reason;  // what took it
  friend bool operator==(const ScreenPause&, const ScreenPause&) = default;
};

// The foreground window as the check sees it; a fact that could not be read is none.
struct ForegroundFacts {
  bool exists = false;                     // GetForegroundWindow gave a window
  bool zoomed = false;
  bool iconic = false;
  bool visible = false;
  std::optional<std::string> class_name;   // none when GetClassNameW failed
  std::optional<Rect> monitor;             // rcMonitor of its nearest monitor
  std::uint32_t style = 0;                 // GWL_STYLE
  std::optional<Rect> rect;                // extended frame bounds, else the window rectangle
};

struct ScreenFacts {
  ForegroundFacts foreground{};
  std::optional<std::uint32_t> notification_state{};  // SHQueryUserNotificationState, when it succeeded
  std::optional<Rect> primary_monitor{};            // rcMonitor of the primary monitor
  bool snow_over_fullscreen = false;                // SNOW_OVER_FULLSCREEN
  bool snow_over_maximized = false;                 // SNOW_OVER_MAXIMIZED
};

// The desktop's own windows, which never count as full-screen or maximised.
bool is_shell_class(std::string_view class_name);

// The monitors a full-screen application or the maximised foreground window takes, each
// monitor once (its first reason kept).
std::vector<ScreenPause> screen_pause_list(const ScreenFacts& facts);

// Replaces the paused monitors with a new list; the "pause: monitor {} ({})" lines of the
// monitors that enter, then the "resume: monitor {}" lines of those that leave.
std::vector<std::string> update_screen_pauses(std::vector<ScreenPause>& screen_pauses,
                                              std::vector<Rect>& paused_rects,
                                              std::vector<ScreenPause> next);

// Every monitor is paused: the list is not empty and each monitor's rectangle is paused.
bool all_monitors_paused(std::span<const Monitor> monitors, std::span<const Rect> paused_rects);

// ---- The pause decision ----

struct PauseFacts {
  bool away = false;         // an away reason is stored
  bool hide_snow = false;    // the shy rule hides the snow
  bool all_paused = false;   // every monitor is paused
  ShyMode mode = ShyMode::Off;
};

struct PauseDecision {
  bool paused = false;
  std::optional<std::string> line;  // "pause: {}" or "resume (was: {})"
};

// Updates shy_paused and shy_reason as the decision needs.
PauseDecision decide_pause(const PauseFacts& facts, bool& shy_paused, std::string& shy_reason);

}  // namespace korvel
