/*
 * Reads the hold option as decimal seconds and converts it to whole milliseconds.
 */
#include "shell/one_shot.h"

#include <cstdint>

#include "core/geometry.h"
#include "core/number_text.h"
#include "shell/run_options.h"

namespace korvel {

std::optional<std::chrono::milliseconds> settings_shot_hold(std::span<const std::string> args) {
  const std::optional<std::string_view> value = joined_value(args, "--settings-hold=");
  if (!value) return std::nullopt;
  const std::optional<float> seconds = parse_decimal(*value);
  if (!seconds) return std::nullopt;
  const double ms = static_cast<double>(*seconds) * 1000.0;
  // A value of 1.5 gives 1500. NaN fails the comparison, so it takes the 0 branch and is not
  // converted.
  return std::chrono::milliseconds(ms > 0.0 ? to_int<std::int64_t>(ms) : 0);
}

}  // namespace korvel
