// The snowfall rule's side in the frame: the weather's snow and the user's switches gathered for
// snowfall_rule.h, the weather told whether snow is on, and the snow kind that applies.
#pragma once

#include <optional>

#include "core/snow_kind.h"
#include "sim/snowphys.h"
#include "ui/ui_flags.h"
#include "weather/weather_state.h"
#include "shell/overlay_win.h"
#include "shell/snowfall_rule.h"

namespace korvel {

// The physics for the World when the wanted kind (the forecast's, else the one picked by hand)
// changed, its "snow type: {}" line logged.
std::optional<SnowPhysics> take_snow_kind(Overlay& overlay, const std::optional<WeatherSnow>& ws, SnowKind picked);

// The frame's snowfall; the weather hears whether snow is on.
SnowfallDecision frame_snowfall(const Overlay& overlay, const UiFlags& flags, const std::optional<WeatherSnow>& ws);

}  // namespace korvel
