// The one-shot and preview modes: each does one thing and ends the program without becoming the
// running instance, so they run beside one. run_app checks them right after the fatal-error
// hook, before crash reporting and the single-instance check.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace korvel {

// Runs the first mode whose option is present, in their fixed order; true when one ran (the
// program then ends with exit code 0).
bool run_one_shot_mode(std::span<const std::string> args);

// Runs the thread's messages until the hold has passed on the monotonic clock, sleeping 15 ms
// between rounds; with dialog_keys each message goes to the settings window's filter first.
void hold_window(std::chrono::milliseconds hold, bool dialog_keys);

// --settings-shot=: opens the settings window out of sight (or visible with
// --settings-visible), runs it for the hold, writes its picture to `path`, and with
// --settings-prompt-shot= also the language question's.
void settings_shot(std::span<const std::string> args, std::string_view path);

}  // namespace korvel
