// What the one-shot modes read from the command line, apart from the windows they open.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>

namespace korvel {

// How long the settings screenshot runs its window when --settings-hold= gives no number.
constexpr std::chrono::milliseconds DEFAULT_SHOT_HOLD{800};

// The --settings-hold= value in whole milliseconds, toward zero (negative or NaN: 0); nothing
// when the option is absent or its value is no number. A hold that was given also turns the
// window's dialog keys on, so a test can drive the window during it.
std::optional<std::chrono::milliseconds> settings_shot_hold(std::span<const std::string> args);

}  // namespace korvel
