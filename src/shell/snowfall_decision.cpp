/*
 * Picks the amount that applies, then derives the rate and the World's push from it.
 */
#include "shell/snowfall_decision.h"

#include "shell/snowfall_rate.h"

namespace korvel {

SnowfallDecision decide_snowfall(const SnowfallFacts& facts) {
  SnowfallDecision d;
  if (facts.forecast) {
    // The forecast's amount byte counts like the levels.
    if (facts.forecast_amount) d.level = static_cast<AmountLevel>(*facts.forecast_amount);
    d.weather.drift = facts.drift;
    d.weather.gustiness = facts.gustiness;
    d.weather.melt = facts.melt;
  } else {
    d.level = facts.intensity;
  }
  d.rate = snowfall_rate(facts.snowing, d.level, facts.intensity_override, facts.power_saving);
  // Follows the level and not the rate, so a fixed rate of 0.5 at the blizzard level still pushes
  // a blizzard.
  d.weather.blizzard = facts.snowing && d.level == AmountLevel::Blizzard;
  return d;
}

}  // namespace korvel
