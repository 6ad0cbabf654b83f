#include "weather/weather.h"

#include <fmt/format.h>

#include <cmath>

#include "core/geometry.h"
#include "core/i18n.h"
#include "core/log.h"
#include "core/snow_kind.h"
#include "weather/weather_service.h"
#include "weather/weather_state.h"

namespace korvel {
namespace {

using std::chrono::seconds;

constexpr std::uint32_t E_ACCESS_DENIED = 0x80070005;
constexpr std::int64_t POSITION_RETRY_S = 60;     // no position yet
constexpr std::int64_t POSITION_REFRESH_S = 1800;  // an old position exists
constexpr std::int64_t POSITION_OLD_S = 10800;     // a position younger than this is kept
constexpr std::int64_t CITY_RETRY_S = 180;
constexpr std::int64_t CITY_NOT_FOUND_RETRY_S = 3600;
constexpr std::int64_t FORECAST_RETRY_S = 60;     // after a failure or a change of place
constexpr std::int64_t FORECAST_REFRESH_S = 1800;
constexpr seconds FORECAST_USABLE{3600};          // a reading this old still counts
constexpr std::chrono::milliseconds CYCLE_WAIT{5000};

// Whole seconds since an instant, the fraction dropped.
std::int64_t whole_seconds(WeatherInstant now, WeatherInstant then) {
  return std::chrono::duration_cast<seconds>(now - then).count();
}

bool due(const std::optional<WeatherInstant>& last, WeatherInstant now, std::int64_t interval) {
  return !last || whole_seconds(now, *last) >= interval;
}

void position_step(WeatherCycleState& st, WeatherSources& sources, WeatherInstant now) {
  const std::optional<Position> position = POSITION.copy();
  std::int64_t interval = POSITION_RETRY_S;
  if (position) {
    if (whole_seconds(now, position->fixed_at) < POSITION_OLD_S) return;
    interval = POSITION_REFRESH_S;
  }
  if (!due(st.last_attempt, now, interval)) return;
  const PositionResult r = sources.locate();
  const PositionState before = POSITION_STATE.load();
  switch (r.outcome) {
    case PositionOutcome::Located:
      POSITION.replace(Position{r.lat, r.lon, now});
      POSITION_STATE = PositionState::Known;
      if (!position || before != PositionState::Known) log_line("weather: got this computer's position");
      break;
    case PositionOutcome::Denied:
      POSITION.replace(std::nullopt);  // the old position is forgotten
      POSITION_STATE = PositionState::AccessOff;
      if (before != PositionState::AccessOff) log_line(fmt::format("weather: location is off ({})", r.text));
      break;
    case PositionOutcome::Failed:
      POSITION_STATE = PositionState::Failed;
      if (before != PositionState::Failed) log_line(fmt::format("weather: no position from Windows ({})", r.text));
      break;
  }
  st.last_attempt = now;
}

void searching_done() {
  if (!CITY_SEARCH_REQUESTED.load()) CITY_SEARCHING = false;
}

void city_step(WeatherCycleState& st, WeatherSources& sources, WeatherInstant now, bool on, bool city, bool snowing,
               const std::string& text, const std::string& lang) {
  const bool requested = CITY_SEARCH_REQUESTED.exchange(false);
  if (!on || !city || text.empty() || found_city()) {
    searching_done();
    return;
  }
  const std::int64_t interval = CITY_STATUS.load() == CityStatus::NotFound ? CITY_NOT_FOUND_RETRY_S : CITY_RETRY_S;
  const bool again = st.last_search && st.last_search->text == text;
  if (!requested && (!snowing || (again && whole_seconds(now, st.last_search->at) < interval))) {
    searching_done();
    return;
  }
  CITY_SEARCHING = true;
  const std::string used = search_language(lang);
  const CitySearchResult r = sources.search(text, used);
  st.last_search = WeatherCycleState::Search{text, now};
  // The user typed something else meanwhile: this answer no longer fits, and the change
  // already woke the next cycle.
  if (city_text() != text) return;
  searching_done();
  switch (r.outcome) {
    case CityOutcome::NotFound:
      log_line("weather: city not found");
      CITY_STATUS = CityStatus::NotFound;
      break;
    case CityOutcome::Failed:
      log_line(fmt::format("weather: city lookup failed ({})", r.failure));
      CITY_STATUS = CityStatus::Failed;
      break;
    case CityOutcome::Found:
      log_line("weather: city found");
      FOUND_CITY.replace(FoundCity{text, used, clean_text(r.name, 120), r.lat, r.lon});
      CITY_STATUS = CityStatus::Found;
      weather_save();
      break;
  }
}

void forecast_step(WeatherCycleState& st, WeatherSources& sources, WeatherInstant now, std::pair<double, double> coords) {
  const std::pair<double, double> place{round_tenth(coords.first), round_tenth(coords.second)};
  const bool changed = !st.last_place || *st.last_place != place;
  if (!due(st.last_fetch, now, changed || st.last_fetch_failed ? FORECAST_RETRY_S : FORECAST_REFRESH_S)) return;
  const ForecastResult r = sources.fetch(place.first, place.second);
  const ForecastHour* hour = std::get_if<ForecastHour>(&r);
  log_line(fmt::format("weather: asked, {}", hour != nullptr ? "got an answer" : "failed"));
  if (hour != nullptr) {
    st.forecast = WeatherCycleState::InHand{*hour, now};
    st.last_fetch_failed = false;
  } else {
    st.last_fetch_failed = true;
    if (changed) st.forecast.reset();
  }
  st.last_place = place;
  st.last_fetch = now;
}

bool same_logged_fields(const WeatherSnow& a, const WeatherSnow& b) {
  return a.amount == b.amount && a.kind == b.kind && a.melt == b.melt;
}

WeatherStatus status_without_weather(bool on, bool city, const std::string& text, bool have_coords, bool fetch_failed) {
  if (!on) return WeatherStatus::Live;
  if (city && text.empty()) return WeatherStatus::NoCity;
  if (!have_coords && city) {
    switch (CITY_STATUS.load()) {
      case CityStatus::NotFound: return WeatherStatus::CityNotFound;
      case CityStatus::Failed: return WeatherStatus::NoAnswer;
      default: return WeatherStatus::Waiting;
    }
  }
  if (!have_coords) return POSITION_STATE.load() == PositionState::AccessOff ? WeatherStatus::LocationOff : WeatherStatus::NoPosition;
  return fetch_failed ? WeatherStatus::NoAnswer : WeatherStatus::Waiting;
}

}  // namespace

PositionResult ServiceWeatherSources::locate() { return locate_computer(); }

CitySearchResult ServiceWeatherSources::search(const std::string& city, const std::string& lang) {
  return city_search(service_, city, lang);
}

ForecastResult ServiceWeatherSources::fetch(double lat, double lon) { return fetch_forecast(service_, lat, lon); }

PositionResult geolocation_error(std::uint32_t hresult) {
  PositionResult r;
  r.outcome = hresult == E_ACCESS_DENIED ? PositionOutcome::Denied : PositionOutcome::Failed;
  r.text = fmt::format("HRESULT({:x})", hresult);
  return r;
}

PositionResult position_from(double lat, double lon) {
  PositionResult r;
  if (!(std::fabs(lat) <= 90) || !(std::fabs(lon) <= 180) || (lat == 0 && lon == 0)) {
    r.text = "no coordinates";
    return r;
  }
  r.outcome = PositionOutcome::Located;
  r.lat = round_tenth(lat);
  r.lon = round_tenth(lon);
  return r;
}

std::string weather_amount_line(const WeatherSnow& snow) {
  const std::string amount = snow.amount ? fmt::format("Some({})", *snow.amount) : "None";
  const std::int32_t wind = to_int<std::int32_t>(std::round(static_cast<double>(snow.drift)));
  return fmt::format("weather: amount={} snow={} melt={} wind={}", amount, snow_kind_name(snow.kind), snow.melt, wind);
}

void weather_cycle(WeatherCycleState& st, WeatherSources& sources, WeatherInstant now, const std::string& lang) {
  // Read once, so every step of the cycle sees the same choice; a change wakes the next cycle.
  const bool on = WEATHER_ON.load();
  const bool snowing = SNOWING_FOR_WEATHER.load();
  const bool city = PLACE_IS_CITY.load();

  if (on && snowing && !city) position_step(st, sources, now);

  const std::string text = city_text();
  city_step(st, sources, now, on, city, snowing, text, lang);

  std::optional<std::pair<double, double>> coords;
  if (city) {
    if (const std::optional<FoundCity> found = found_city()) coords = std::pair{found->lat, found->lon};
  } else if (const std::optional<Position> position = POSITION.copy()) {
    coords = std::pair{position->lat, position->lon};
  }

  if (coords && on && snowing) forecast_step(st, sources, now, *coords);

  std::optional<WeatherNow> weather;
  WeatherStatus status = WeatherStatus::Live;
  if (on && st.forecast && now - st.forecast->fetched_at <= FORECAST_USABLE) {
    const ForecastHour& h = st.forecast->hour;
    const WeatherSnow snow = derive_snow(h);
    weather = WeatherNow{h.snowfall, h.temperature, h.wind, h.wind_dir, h.gust, h.code, snow};
    if (!st.last_published || !same_logged_fields(*st.last_published, snow)) log_line(weather_amount_line(snow));
  } else {
    status = status_without_weather(on, city, text, coords.has_value(), st.last_fetch_failed);
    if (st.last_published) log_line("weather: no answer in hand, manual amount");
  }

  WEATHER_NOW.replace(weather);
  WEATHER_STATUS = status;
  st.last_published = weather ? std::optional<WeatherSnow>(weather->snow) : std::nullopt;
}

void weather_worker(const StopToken& stop) {
  const WeatherService service = built_in_weather_service();
  if (service.contact.empty()) log_line("weather: this build names no contact address for the forecast service");
  ServiceWeatherSources sources(service);
  WeatherCycleState state;
  const std::string lang(lang_code(ui_language()));
  if (!stop.on_stop(wake_weather)) return;
  while (true) {
    wait_weather_wake(CYCLE_WAIT);
    if (stop.stop_requested()) return;
    weather_cycle(state, sources, std::chrono::steady_clock::now(), lang);
  }
}

}  // namespace korvel
