// The command line, read once into one typed value: the normal run with its options, or the one
// mode that does one thing and ends (the test report, a screenshot, the preview, a wallpaper),
// each with its own fields. Arguments are UTF-8, the program path first.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "update/update_start.h"

namespace korvel {

// The normal run. Its options are whole arguments compared exactly, the first matching one
// counting.
struct RunOptions {
  bool cpu = false;                                  // --cpu: prefer the CPU renderer
  std::optional<std::chrono::nanoseconds> exit_after;  // --exit-after: quit this long after start-up
  std::optional<float> intensity;                    // --intensity: a fixed snowfall rate
  bool ignore_away = false;                          // --ignore-away: no pause for a locked screen etc.
  bool no_intro = false;                             // --no-intro: a first run opens the wizard alone
  std::optional<std::string> snow;                   // --snow: a snow kind name, known or not
  UpdateArgs update;                                 // what the updater passed to this start
};

// --test-report: send one test crash report, nothing else runs.
struct TestReportMode {};

// How long the settings screenshot runs its window when --settings-hold= gives no number.
constexpr std::chrono::milliseconds DEFAULT_SHOT_HOLD{800};

// --settings-shot= and its companions. The modes' options are found as the first argument that
// begins with the option; their values are joined to it.
struct SettingsShotMode {
  std::string path;                       // the picture's file
  bool all_rows = false;                  // --settings-all: every optional Snow row, with sample data
  std::optional<std::string> city;        // --settings-city=: the sample city state the Snow page shows
  bool visible = false;                   // --settings-visible: stays on the screen, not out of sight
  std::optional<std::string> tab;         // --settings-tab=: the page's word, checked by the mode
  // --settings-hold= in whole milliseconds, toward zero (negative or NaN: 0); nothing when absent
  // or no number. A hold that was given also turns the window's dialog keys on, so a test can
  // drive the window during it.
  std::optional<std::chrono::milliseconds> hold;
  std::optional<std::string> prompt_path;  // --settings-prompt-shot=: the language question's picture
};

// --wizard-shot= and its companions.
struct WizardShotMode {
  std::string path;                        // the picture's file
  std::uint32_t step = 1;                  // --wizard-step=, counted from 1 (no number: 1)
  std::optional<bool> location_off;        // --wizard-location=: "off" or on; nothing: as it is
};

// The --show= value: the intro (then the wizard), or the wizard at a step.
struct ShowRequest {
  bool intro = false;       // "intro": the intro, then the wizard from its first step
  std::uint32_t step = 1;   // the wizard's first step, counted from 1
};

// --show=: the preview.
struct ShowMode {
  std::string value;                    // the text after "--show=", for the log of an unknown one
  std::optional<ShowRequest> request;   // nothing for an unknown value
  bool mute = false;                    // --mute: the intro without its sound
};

// --wallpaper=: a built-in wallpaper's name, or "mine" for the user's own.
struct WallpaperMode {
  std::string name;
};

using CommandLine =
    std::variant<RunOptions, TestReportMode, SettingsShotMode, WizardShotMode, ShowMode, WallpaperMode>;

// The test report comes first, then the one-shot modes in their fixed order (the first one
// present is the mode), else the normal run.
CommandLine read_command_line(std::span<const std::string> args);

// "intro", or "wizard" followed by any colons and an unsigned decimal (an optional "+"; no
// number gives step 1, a huge one the last step). Nothing for any other value, "Intro" too.
std::optional<ShowRequest> parse_show(std::string_view value);

// Seconds to a duration; nothing for a negative, infinite, NaN or too large value, which
// could not be a duration.
std::optional<std::chrono::nanoseconds> seconds_to_duration(float seconds);

}  // namespace korvel
