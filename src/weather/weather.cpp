#include "weather/weather.h"

#include <chrono>

#include "weather/weather_state.h"

namespace korvel {

// The forecast requests are not built yet: the worker only answers its wake-ups and publishes
// no weather, so weather_snapshot stays empty and the status stays live.
void weather_worker() {
  constexpr std::chrono::seconds CYCLE{5};
  while (true) wait_weather_wake(CYCLE);
}

}  // namespace korvel
