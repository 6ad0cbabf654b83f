// The run-time options of the command line. Arguments are UTF-8, the program path first; an
// option is a whole argument compared exactly, and the first matching one counts.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel {

struct RunOptions {
  bool cpu = false;                                  // --cpu: prefer the CPU renderer
  std::optional<std::chrono::nanoseconds> exit_after;  // --exit-after: quit this long after start-up
  std::optional<float> intensity;                    // --intensity: a fixed snowfall rate
  bool ignore_away = false;                          // --ignore-away: no pause for a locked screen etc.
  bool no_intro = false;                             // --no-intro: a first run opens the wizard alone
  std::optional<std::string> snow;                   // --snow: a snow kind name, known or not
};

// True when an argument equals the option exactly.
bool has_arg(std::span<const std::string> args, std::string_view option);

// The value joined to the first argument that begins with the option (the one-shot modes'
// form, "--settings-shot=a.png"); nothing when no argument begins with it.
std::optional<std::string_view> joined_value(std::span<const std::string> args, std::string_view option);

// Seconds to a duration; nothing for a negative, infinite, NaN or too large value, which
// could not be a duration.
std::optional<std::chrono::nanoseconds> seconds_to_duration(float seconds);

RunOptions parse_run_options(std::span<const std::string> args);

}  // namespace korvel
