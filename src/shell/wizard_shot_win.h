// The wizard's screenshot mode: one step of the wizard as a preview, run for a moment and
// written as a PNG picture, then closed.
#pragma once

#include "shell/command_line.h"
#include "update/update_hub.h"
#include "weather/weather_state.h"

namespace korvel {

// --wizard-shot=: the mode's step, as if location access were off or on when the mode says so,
// written to its path. True when the picture was written whole.
bool wizard_shot(const WizardShotMode& mode, WeatherHub& weather, UpdateHub& update);

}  // namespace korvel
