// The one-shot and preview modes: each does one thing and ends the program without becoming the
// running instance, so they run beside one. run_app checks them right after the fatal-error
// hook, before crash reporting and the single-instance check.
#pragma once

#include <chrono>

#include "shell/command_line.h"
#include "update/update_hub.h"
#include "weather/weather_state.h"

namespace korvel {

// The exit code of a screenshot mode that wrote no whole picture: no window, no snapshot, or a
// file it could not write. A script must not take a missing picture for success.
constexpr int EXIT_SHOT_FAILED = 1;

// Runs the command line's one-shot mode on run_app's weather hub (read, never served by a
// weather thread) and update hub (never served by an update worker: the settings window shows
// its first status); the program's exit code (0, or EXIT_SHOT_FAILED). A normal run is none of
// them and gives 0 without doing anything.
int run_one_shot_mode(const CommandLine& line, WeatherHub& weather, UpdateHub& update);

// Runs the thread's messages until the hold has passed on the monotonic clock, sleeping 15 ms
// between rounds; with dialog_keys each message goes to the settings window's filter first.
void hold_window(std::chrono::milliseconds hold, bool dialog_keys);

// --settings-shot=: opens the settings window out of sight (or visible with
// --settings-visible), runs it for the hold, writes its picture, and with
// --settings-prompt-shot= also the language question's. True when every picture asked for was
// written whole.
bool settings_shot(const SettingsShotMode& mode, WeatherHub& weather, UpdateHub& update);

}  // namespace korvel
