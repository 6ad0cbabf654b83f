// The one-shot and preview modes: each does one thing and ends the program without becoming the
// running instance, so they run beside one. run_app checks them right after the fatal-error
// hook, before crash reporting and the single-instance check.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "weather/weather_state.h"

namespace korvel {

// The exit code of a screenshot mode that wrote no whole picture: no window, no snapshot, or a
// file it could not write. A script must not take a missing picture for success.
constexpr int EXIT_SHOT_FAILED = 1;

// Runs the first mode whose option is present, in their fixed order, on run_app's weather hub
// (read, never served by a weather thread); the program's exit code when one ran (0, or
// EXIT_SHOT_FAILED), nothing when none did.
std::optional<int> run_one_shot_mode(std::span<const std::string> args, WeatherHub& weather);

// Runs the thread's messages until the hold has passed on the monotonic clock, sleeping 15 ms
// between rounds; with dialog_keys each message goes to the settings window's filter first.
void hold_window(std::chrono::milliseconds hold, bool dialog_keys);

// --settings-shot=: opens the settings window out of sight (or visible with
// --settings-visible), runs it for the hold, writes its picture to `path`, and with
// --settings-prompt-shot= also the language question's. True when every picture asked for was
// written whole.
bool settings_shot(std::span<const std::string> args, std::string_view path, WeatherHub& weather);

}  // namespace korvel
