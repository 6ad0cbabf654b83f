/*
 * Assigns fixed start values to the weather globals one after another, not as one atomic change.
 */
#include "support/weather_state.h"

#include "weather/weather_state.h"

namespace korvel::test {

void reset_weather_state() {
  WEATHER_ON = false;
  PLACE_IS_CITY = false;
  CITY_TEXT.replace("");
  FOUND_CITY.replace(std::nullopt);
  WEATHER_NOW.replace(std::nullopt);
  POSITION.replace(std::nullopt);
  SNOWING_FOR_WEATHER = true;
  WEATHER_STATUS = WeatherStatus::Live;
  CITY_SEARCH_REQUESTED = false;
  CITY_SEARCHING = false;
  CITY_STATUS = CityStatus::Found;
  POSITION_STATE = PositionState::NotTried;
  // The poke flag is changed under its mutex, which is held until the function returns.
  std::lock_guard lock(WEATHER_WAKE.mutex);
  WEATHER_WAKE.poke = false;
}

}  // namespace korvel::test
