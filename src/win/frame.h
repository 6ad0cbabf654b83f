// The decisions of the frame step over plain inputs: when the snow pauses and why, which
// monitors a full-screen or maximised window takes, the snowmen's shyness while the screen is
// shared, which top-level windows the desktop scan keeps, window drags, the snowfall rate, the
// frame statistics and the pacing. frame_win.cpp gathers the inputs from the system and acts
// on the results; everything here takes its time from the caller and writes no log itself:
// the lines to log are returned.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "win/frame_driver.h"
#include "win/saved_state.h"

namespace korvel {

struct World;

// ---- Away: the screen is locked, the display sleeps or the screen saver runs ----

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

// ---- Screen sharing: shy snowmen, and the snow hiding with them ----

struct ShyState {
  std::optional<Clock::time_point> clock;                      // the previous frame
  float unshared_for = std::numeric_limits<float>::infinity();  // s since sharing was last seen
  float hidden_for = 0;                                         // s the snowmen have been hidden
};

struct ShyFacts {
  ShyMode mode = ShyMode::Off;  // SHY_MODE, above 2 read as Off
  bool sharing = false;         // SCREEN_SHARING
  bool hide_snow = false;       // SHY_HIDE_SNOW
  bool shy_paused = false;      // the snow is paused for sharing already
  bool dressed_snowman = false; // some standing snowman's top ball wears a dress
};

struct ShyOutcome {
  bool hidden = false;     // the snowmen keep out of sight
  bool hide_snow = false;  // the snow pauses with them
};

ShyMode shy_mode_of(std::uint8_t byte);

ShyOutcome advance_shy(ShyState& state, const ShyFacts& facts, Clock::time_point now);

// Some snowman that is not hidden, with members, has a dressed top ball.
bool has_dressed_snowman(const World& world);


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

// ---- Desktop scan ----

// What the scan asks of one top-level window, in the order it asks; the queries after the
// cached verdict are skipped for windows seen within the last seconds.
class WindowProbe {
 public:
  virtual bool visible() = 0;
  virtual bool iconic() = 0;
  virtual std::uint32_t ex_style() = 0;
  virtual std::int32_t title_length() = 0;
  virtual std::optional<std::string> class_name() = 0;  // none when it cannot be read
  virtual bool cloaked() = 0;
  virtual std::optional<Rect> frame() = 0;              // extended frame bounds, else the window rectangle
  virtual bool zoomed() = 0;

 protected:
  ~WindowProbe() = default;
};

struct ScanContext {
  std::vector<DesktopWindow>* out = nullptr;        // the scan's list, in z-order
  std::span<const std::uint64_t> own_windows;       // the program's own windows
  std::span<const Monitor> monitors;
  std::map<std::uint64_t, bool>* verdicts = nullptr;  // the cache of window verdicts
};

// Extended-style bits the verdict reads.
constexpr std::uint32_t EX_TOOLWINDOW = 0x00000080;
constexpr std::uint32_t EX_APPWINDOW = 0x00040000;
constexpr std::uint32_t EX_NOACTIVATE = 0x08000000;
constexpr std::uint32_t EX_TRANSPARENT = 0x00000020;

// Whether a window may carry snow at all, from the facts the cache keeps.
bool window_verdict(std::uint32_t ex_style, std::int32_t title_length, const std::optional<std::string>& class_name);

// Snow may lie on the window's top edge.
bool top_on_screen(const Rect& frame, std::span<const Monitor> monitors, bool zoomed);

// One window of the enumeration; appends it to the context's list when it is kept.
void scan_window(std::uint64_t hwnd, WindowProbe& probe, ScanContext& context);

// ---- Window drags ----

struct DragState {
  std::map<std::uint64_t, Rect> window_rects;  // each window's rectangle in the previous scan
  std::optional<Rect> drag_rect;                // the moving windows, grown by margins
  Clock::time_point hold_until;                 // the drag counts until then
};

// Compares the scan with the previous one; true while a window was dragged within the last
// 0.7 s. left_button: the left mouse button is down.
bool detect_drag(DragState& state, std::span<const DesktopWindow> scan, bool left_button, float scale,
                 Clock::time_point frame_start);

// ---- Snowfall ----

// The rate of the amount levels light, medium, heavy and blizzard.
constexpr float RATE_OF_LEVEL[4] = {0.5f, 1.0f, 2.2f, 3.2f};

// level: the amount level when one is known.
float snowfall_rate(bool snowing, std::optional<std::uint8_t> level, std::optional<float> intensity_override,
                    bool power_saving);

// Writes the World's blizzard flag; a blizzard that starts while the storm is calm draws the
// direction of its wind.
void set_blizzard(World& world, bool blizzard);

// ---- Presses the mouse hook captured ----

// A captured press at (x, y): the cursor keeps what it holds, or grabs a figure, takes the
// edited tree by a handle or its body, scoops a snowball or picks a tree, in that order; in the
// tree edit mode a press outside the edited tree only picks, and only with Shift. True when the
// cursor holds something or a tree was picked.
bool press_at(World& world, float x, float y);

// "shift press at ({},{}): {}"
std::string press_line(std::int32_t x, std::int32_t y, bool success);

// ---- Statistics ----

struct FrameStats {
  std::uint64_t enum_us = 0;           // desktop scans
  std::uint64_t step_us = 0;           // simulation steps with their bookkeeping
  std::uint64_t render_us = 0;         // scene and rasterising, less presenting
  std::uint64_t present_us = 0;        // presenting
  std::uint64_t worst_present_us = 0;
  std::uint64_t worst_frame_us = 0;
  std::uint64_t frames = 0;            // running frames
  std::uint64_t presented = 0;         // frames that sent something to the screen
  std::uint64_t skipped = 0;           // frames that sent nothing
};

struct FrameTimes {
  std::uint64_t enum_us = 0;
  std::uint64_t step_us = 0;
  std::uint64_t render_us = 0;
  std::uint64_t present_us = 0;
  std::uint64_t frame_us = 0;  // from the frame start to the end of presenting
  bool presented = false;
};

void add_frame(FrameStats& stats, const FrameTimes& times);

// Whole microseconds of a duration, 0 for a negative one.
std::uint64_t whole_us(Clock::duration d);

// "first 5s: renderer=... frames=... ..."
std::string first_stats_line(std::string_view renderer, const FrameStats& total);

struct StatsContext {
  std::string_view renderer{};  // "gpu" or "cpu"
  double seconds = 0;         // length of the statistics window
  Rect virtual_rect{};
  std::size_t monitors = 0;
  std::size_t particles = 0;
  std::size_t window_piles = 0;
  bool power_saving = false;
  double idle_seconds = 0;
};

// "stats: renderer=... fps=... ..."
std::string stats_line(const StatsContext& context, const FrameStats& window);

// ---- Pacing ----

// The time from one frame start to the next.
Clock::duration frame_period(bool gpu, bool drag_active, double idle_seconds);

// A paused frame waits this long before the next.
constexpr auto PAUSED_FRAME_WAIT = std::chrono::milliseconds(100);

}  // namespace korvel
