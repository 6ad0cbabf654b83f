// UiServices: what run_app hands the user-interface windows. The tray menu, the settings window
// and the wizard show and change the run's weather through it, and the settings page that
// outlives one settings window lives in it. Owned by run_app (or by a one-shot mode); the tray
// window reaches it through its GWLP_USERDATA, a settings window through its own record.
#pragma once

#include <cstdint>

#include "weather/weather_state.h"

namespace korvel {

struct UiServices {
  WeatherHub& weather;               // the weather of the run
  std::uint32_t settings_page = 0;   // the page the next settings window opens on: the last one's
};

}  // namespace korvel
