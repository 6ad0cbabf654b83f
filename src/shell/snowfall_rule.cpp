/*
 * Holds the frame's snowfall rules: the rate, the choice between forecast and hand-picked amount,
 * and the change of snow kind. The decision feeds its level into the rate, while the kind is
 * tracked apart in a value the caller keeps between calls.
 */
#include "shell/snowfall_rule.h"

#include <algorithm>

#include <fmt/format.h>

#include "sim/snowphys.h"

namespace korvel {

float snowfall_rate(bool snowing, std::optional<AmountLevel> level, std::optional<float> intensity_override,
                    bool power_saving) {
  float rate = 0;
  if (snowing) {
    if (intensity_override) {
      rate = *intensity_override;
    } else if (level) {
      rate = RATE_OF_LEVEL[std::min<std::uint8_t>(static_cast<std::uint8_t>(*level), 3)];
    }
  }
  // The halving covers the override too: 2.2 becomes 1.1.
  return power_saving ? rate * 0.5f : rate;
}

SnowfallDecision decide_snowfall(const SnowfallFacts& facts) {
  SnowfallDecision d;
  if (const std::optional<WeatherSnow>& ws = facts.forecast) {
    // A forecast without an amount leaves the level empty, so the rate is 0 unless an override is
    // set.
    d.level = ws->amount;
    d.weather.drift = ws->drift;
    d.weather.gustiness = ws->gustiness;
    d.weather.melt = ws->melt;
  } else {
    d.level = facts.intensity;
  }
  d.rate = snowfall_rate(facts.snowing, d.level, facts.intensity_override, facts.power_saving);
  d.weather.blizzard = facts.snowing && d.level == AmountLevel::Blizzard;
  return d;
}

std::optional<SnowKindChange> snow_kind_change(std::optional<SnowKind>& applied, SnowKind wanted,
                                               const std::optional<SnowPhysics>& snow_override) {
  // An empty `applied` equals no kind, so the first call always reports a change.
  if (wanted == applied) return std::nullopt;
  applied = wanted;
  const std::string_view name = snow_kind_name(wanted);
  // An override replaces the kind's physics, but the log line still names the wanted kind.
  return SnowKindChange{snow_override ? *snow_override : snow_kind_preset(name).value_or(fresh_snow()),
                        fmt::format("snow type: {}", name)};
}

}  // namespace korvel
