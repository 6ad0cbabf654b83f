// The --show= preview: the intro and the wizard, or the wizard alone, as a preview that changes
// nothing, until the user closes the wizard.
#pragma once

#include "shell/command_line.h"
#include "update/update_hub.h"
#include "weather/weather_state.h"

namespace korvel {

// An unknown value is logged and shows nothing.
void show_preview(const ShowMode& mode, WeatherHub& weather, UpdateHub& update);

}  // namespace korvel
