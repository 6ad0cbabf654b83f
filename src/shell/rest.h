// When a frame rests: the snow is off and the World at rest (sim/rest.h), so a frame would only
// draw again what the overlays already show. A resting frame does what a paused frame does
// without hiding the overlays (no scan, no step, nothing drawn, the next frame 100 ms on), and
// any change of what the running frames read brings them back at once: input, the cursor, a
// window of the desktop, a setting, the weather, a paused monitor. rest_win.cpp gathers the
// marks from the system; the desktop's windows it watches through the system's window events,
// since reading them is the scan a resting frame saves, and, where the system sends no events
// of other processes' windows (Wine), by one scan a second compared with the last running one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/amount_level.h"
#include "core/geometry.h"
#include "core/snow_kind.h"
#include "weather/weather_state.h"

namespace korvel {

// What the running frames read that no window event reports, as the last running frame saw it.
struct RestMarks {
  std::uint32_t last_input = 0;          // GetLastInputInfo's tick of the user's last input
  bool cursor_valid = false;             // GetCursorPos succeeded
  std::int32_t cursor_x = 0, cursor_y = 0;
  bool snowing = false;                  // the flags' snow switch
  AmountLevel intensity = AmountLevel::Medium;
  SnowKind snow_kind = SnowKind::Fresh;
  std::optional<WeatherSnow> weather;    // the weather's snow, none while Auto is off
  std::vector<Rect> paused_rects;        // monitors where the snow is paused
  std::vector<Monitor> monitors;
  friend bool operator==(const RestMarks&, const RestMarks&) = default;
};

// What a running frame ends with.
struct RestFacts {
  bool world_at_rest = false;      // world_at_rest after the step
  float rate = 0;                  // the snowfall rate the step had
  bool drag_active = false;        // a window drag is being followed
  bool overlays_current = false;   // every overlay shows what was drawn: nothing pending to send
};

struct RestWatch {
  bool ready = false;   // the last running frame left nothing to do while the marks hold
  RestMarks marks;      // its marks
};

// After a running frame: whether the frames may rest while `marks` hold.
void note_running_frame(RestWatch& watch, const RestFacts& facts, RestMarks marks);

// Something the marks do not show asks for running frames again (a new renderer, a request
// of the user).
void end_rest(RestWatch& watch);

// Before a frame that would run: whether it rests instead. `desktop_changed`: a window event
// came since the last running frame; `requests_waiting`: presses, a clear, a tree configuration
// or another request waits for the step.
bool rest_frame_due(const RestWatch& watch, const RestMarks& now, bool desktop_changed, bool requests_waiting);

}  // namespace korvel
