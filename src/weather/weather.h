// The weather thread: it turns the forecast at this computer's position or at the typed city
// into the snow that Auto follows, and publishes it through the state of weather_state.h.
#pragma once

namespace korvel {

// The thread's body, started once by load_weather_settings; it runs until the process ends.
void weather_worker();

}  // namespace korvel
