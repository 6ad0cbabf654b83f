// The settings window's line on the weather that Auto follows ("Outside now: light snow,
// −3 °C, wind from the north"), or the sentence saying why the picked amount is used, and
// the credit lines of the data sources, in the UI language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/i18n.h"
#include "weather/weather_state.h"

namespace korvel {

struct OutsideLine {
  std::string text;                      // the line, the reason, or empty
  std::vector<std::string> credits;      // in display order
  std::optional<std::string> city_name;  // the found city's name while the place is a typed city
  std::uint8_t status = 0;               // the report's WeatherStatus, 6 when it holds more
  friend bool operator==(const OutsideLine&, const OutsideLine&) = default;
};

// What the line is made of, as read from the weather's view.
struct OutsideState {
  bool auto_on = false;
  bool place_is_city = false;
  std::optional<std::string> city_name;
  std::uint8_t status = 0;
  std::optional<WeatherNow> weather;
};

// The line in one language.
OutsideLine outside_line_in(const OutsideState& state, Lang lang);

// "−3 °C": rounded half away from zero, U+2212 for the minus, U+00A0 before the degree sign.
std::string temperature_text(float celsius);

// The key of the wind's compass sector, or "wx.calm" below 3 km/h.
std::string_view wind_key(float wind_kmh, float from_degrees);

// The line from one view of the published weather and status, in `lang`.
OutsideLine outside_line(const WeatherView& view, Lang lang);

}  // namespace korvel
