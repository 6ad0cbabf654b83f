#include "weather/weather_service.h"

namespace korvel {

// The three values come from the CMake cache (KORVEL_FORECAST_HOST, KORVEL_GEOCODE_HOST,
// KORVEL_CONTACT), so a build for another operator changes no code.
WeatherService built_in_weather_service() {
  return WeatherService{KORVEL_FORECAST_HOST, KORVEL_GEOCODE_HOST, KORVEL_CONTACT};
}

}  // namespace korvel
