// UiServices: what run_app hands the user-interface windows. The tray menu, the settings window
// and the wizard show and change the run's weather through it, and the settings page that
// outlives one settings window lives in it. Owned by run_app (or by a one-shot mode); the tray
// window reaches it through its GWLP_USERDATA, a settings window through its own record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "weather/weather_state.h"

namespace korvel {

// The settings screenshot's sample data on the Snow page; a normal run leaves it empty.
struct ShotSamples {
  bool all_rows = false;            // every optional row of the Snow page, with sample data
  std::optional<std::string> city;  // the sample city state the Snow page shows
};

struct UiServices {
  WeatherHub& weather;               // the weather of the run
  std::uint32_t settings_page = 0;   // the page the next settings window opens on: the last one's
  ShotSamples shot;                  // set by the settings screenshot only
};

}  // namespace korvel
