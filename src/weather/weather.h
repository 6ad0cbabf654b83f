// The weather thread: it turns the forecast at this computer's position or at the typed city
// into the snow that Auto follows, and publishes it through the WeatherHub of weather_state.h.
// Each cycle is one call of weather_cycle at the cycle's instant, with the position, the city
// search and the forecast behind WeatherSources, so the schedule runs in tests on a clock of
// their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/workers.h"
#include "weather/city_search.h"
#include "weather/forecast.h"
#include "weather/weather_state.h"

namespace korvel {

using WeatherInstant = std::chrono::steady_clock::time_point;

enum class PositionOutcome : std::uint8_t {
  Located,  // lat and lon hold the position, rounded to 0.1°
  Denied,   // Windows refused location access or the service is off; text says which
  Failed,   // no position; text says why
};

struct PositionResult {
  PositionOutcome outcome = PositionOutcome::Failed;
  double lat = 0;
  double lon = 0;
  std::string text;
  friend bool operator==(const PositionResult&, const PositionResult&) = default;
};

// A failed Windows call's HRESULT as a result: access denied (0x80070005) is Denied, any other
// code Failed, both with "HRESULT(<lower-case hex>)".
PositionResult geolocation_error(std::uint32_t hresult);

// Coordinates from Windows as a result: Failed ("no coordinates") beyond the poles or the date
// line or at exactly 0, 0; else Located, rounded to 0.1°.
PositionResult position_from(double lat, double lon);

// What one position attempt keeps for the next: the location runtime's factory, when it may be
// used from any thread (opaque here: the Windows build's). Empty in the native build.
struct LocationCache {
  std::shared_ptr<void> factory;
};

// One position attempt through the Windows location runtime (geolocation_win.cpp); the native
// build has none.
PositionResult locate_computer(LocationCache& cache);

// What a cycle asks of the world outside; the thread uses the real ones, tests their fakes.
class WeatherSources {
 public:
  virtual PositionResult locate() = 0;
  virtual CitySearchResult search(const std::string& city, const std::string& lang) = 0;
  virtual ForecastResult fetch(double lat, double lon) = 0;

 protected:
  ~WeatherSources() = default;
};

// The real requests: this computer's position from Windows, the city search and the forecast
// at the hosts of `service`; `cancel` (when given) ends a request under way at once.
class ServiceWeatherSources final : public WeatherSources {
 public:
  explicit ServiceWeatherSources(WeatherService service, const ProcessCancel* cancel = nullptr)
      : service_(std::move(service)), cancel_(cancel) {}
  PositionResult locate() override;
  CitySearchResult search(const std::string& city, const std::string& lang) override;
  ForecastResult fetch(double lat, double lon) override;

 private:
  WeatherService service_;
  const ProcessCancel* cancel_;
  LocationCache location_;
};

// The thread's own memory across cycles; never shared, never stored.
struct WeatherCycleState {
  struct Search {
    std::string text;    // the city text searched
    WeatherInstant at;   // the instant of the cycle that searched it
  };
  struct InHand {
    ForecastHour hour;
    WeatherInstant fetched_at;  // the instant of the cycle that fetched it
  };
  std::optional<Position> position;            // this computer's last position from Windows
  std::optional<WeatherInstant> last_attempt;  // the last position attempt began
  std::optional<Search> last_search;
  std::optional<WeatherInstant> last_fetch;    // the last forecast request began
  bool last_fetch_failed = false;
  std::optional<std::pair<double, double>> last_place;  // rounded place of the last request
  std::optional<InHand> forecast;
  std::optional<WeatherSnow> last_published;  // only amount, kind and melt are compared
};

// Steps two to seven of one cycle at `now` on what was taken from the hub: position, city,
// coordinates, forecast, snow and publishing, with the UI language code `lang`.
void run_weather_cycle(WeatherCycleState& state, WeatherHub& hub, WeatherTake take, WeatherSources& sources,
                       WeatherInstant now, const std::string& lang);

// One whole cycle: the hub's requests taken, then run_weather_cycle.
void weather_cycle(WeatherCycleState& state, WeatherHub& hub, WeatherSources& sources, WeatherInstant now,
                   const std::string& lang);

// "weather: amount=Some(2) snow=wet_sticky melt=true wind=-150"
std::string weather_amount_line(const WeatherSnow& snow);

// The thread's body on the run's hub, started by load_weather_settings; it runs until the stop
// is requested (the stop also wakes it through wake_weather and ends a request under way) and
// returns before the next cycle.
void weather_worker(const StopToken& stop, WeatherHub& hub);

}  // namespace korvel
