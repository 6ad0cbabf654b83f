// The rest's Windows half: the system's window events that end a rest (set once, at the first
// frame that may rest), the marks a running frame reads that no event reports, the requests
// waiting for a step, and, where the system sends no events of other processes' windows (Wine),
// one scan a second compared with the last running frame's. rest.h decides.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "ui/ui_flags.h"
#include "weather/weather_state.h"
#include "shell/frame_driver.h"
#include "shell/overlay_win.h"
#include "shell/rest.h"

namespace korvel {

// Sets the window-event hooks on this thread once; frames rest only while every one of them is
// set.
void watch_desktop(Overlay& overlay);
void unwatch_desktop(Overlay& overlay);

// Window events from here on are the next frame's: they may come after this frame's scan.
void forget_desktop_events();

// The tick of the user's last input; 0 when it cannot be read.
std::uint32_t last_input_tick();

// What the running frame read that no window event reports.
RestMarks rest_marks(const Overlay& overlay, const UiFlags& flags, std::optional<WeatherSnow> ws,
                     std::uint32_t last_input, std::optional<POINT> cursor);

// Before a frame that would run: whether it rests instead. The marks are read only while the
// last running frame left the frames free to rest and the desktop is watched.
bool frame_may_rest(Overlay& overlay, const UiFlags& flags, Clock::time_point now);

// After a running frame: whether the frames may rest while its marks hold, and its scan for the
// resting frames to compare theirs with.
void note_frame_for_rest(Overlay& overlay, const RestFacts& facts, RestMarks marks, std::vector<DesktopWindow> scan,
                         Clock::time_point frame_start);

// Every overlay shows what was drawn for it: a window not yet shown, or a change kept back for
// later, still needs a running frame.
bool overlays_current(const Overlay& overlay);

}  // namespace korvel
