/*
 * Copies the user's switches and the overlay's state into plain facts for decide_snowfall, and
 * turns a change of snow kind into one log line and the physics to apply.
 */
#include "shell/snowfall_rule_win.h"

#include "core/log.h"

namespace korvel {

std::optional<SnowPhysics> take_snow_kind(Overlay& o, const std::optional<WeatherSnow>& ws, SnowKind picked) {
  // applied_kind goes in by reference and is updated there, so asking again for the same kind
  // yields nothing.
  std::optional<SnowKindChange> change = snow_kind_change(o.applied_kind, ws ? ws->kind : picked, o.snow_override);
  if (!change) return std::nullopt;
  log_line(change->line);
  return change->physics;
}

SnowfallDecision frame_snowfall(const Overlay& o, const UiFlags& flags, const std::optional<WeatherSnow>& ws) {
  set_weather_snowing(*o.weather, flags.snowing);
  SnowfallFacts facts;
  facts.forecast = ws;
  facts.intensity = flags.intensity;
  facts.intensity_override = o.intensity_override;
  facts.snowing = flags.snowing;
  facts.power_saving = o.power_saving;
  return decide_snowfall(facts);
}

}  // namespace korvel
