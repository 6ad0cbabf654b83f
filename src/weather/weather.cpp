/*
 * Runs the background weather cycle, from the user's choice to a published report. weather_worker
 * loops over weather_cycle, which takes the pending requests from the hub and hands them to
 * run_weather_cycle. That gets coordinates from the computer's position or a typed city, asks for
 * a forecast there when one is due, and publishes either the weather or a status saying why there
 * is none. WeatherCycleState carries the position, the forecast and the times of past attempts
 * between cycles, and the retry intervals are measured against it. Position, search and forecast
 * calls go through WeatherSources.
 */
#include "weather/weather.h"

#include <fmt/format.h>

#include <cmath>
#include <memory>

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
// Longer than the refresh interval, so a reading survives failed refreshes: fetched at 0 s, it is
// due again at 1800 s and, if the retries fail, still counts up to 3600 s.
constexpr seconds FORECAST_USABLE{3600};          // a reading this old still counts
constexpr std::chrono::milliseconds CYCLE_WAIT{5000};

// Whole seconds since an instant, the fraction dropped.
std::int64_t whole_seconds(WeatherInstant now, WeatherInstant then) {
  return std::chrono::duration_cast<seconds>(now - then).count();
}

// With no earlier attempt it is due at once. Because fractions are dropped, 59.9 s counts as 59
// and a 60 s interval is not yet over.
bool due(const std::optional<WeatherInstant>& last, WeatherInstant now, std::int64_t interval) {
  return !last || whole_seconds(now, *last) >= interval;
}

// Without a position it asks at most once a minute. A position under three hours old is kept
// without asking; an older one stays in use while a new one is sought every 30 minutes. Fixed at 0
// s, it is next asked for at 10800 s and, after a failure, at 12600 s.
void position_step(WeatherCycleState& st, WeatherReport& report, WeatherSources& sources, WeatherInstant now) {
  // A copy, because st.position may be overwritten below while the log test still needs to know
  // whether there was one before.
  const std::optional<Position> position = st.position;
  std::int64_t interval = POSITION_RETRY_S;
  if (position) {
    if (whole_seconds(now, position->fixed_at) < POSITION_OLD_S) return;
    interval = POSITION_REFRESH_S;
  }
  if (!due(st.last_attempt, now, interval)) return;
  const PositionResult r = sources.locate();
  // The earlier state is kept so that a line is logged on a change only, not on each repeated
  // failure.
  const PositionState before = report.position;
  switch (r.outcome) {
    case PositionOutcome::Located:
      st.position = Position{r.lat, r.lon, now};
      report.position = PositionState::Known;
      if (!position || before != PositionState::Known) log_line("weather: got this computer's position");
      break;
    case PositionOutcome::Denied:
      st.position.reset();  // the old position is forgotten
      report.position = PositionState::AccessOff;
      if (before != PositionState::AccessOff) log_line(fmt::format("weather: location is off ({})", r.text));
      break;
    case PositionOutcome::Failed:
      // Unlike a denial, a failure leaves st.position alone, so an older position still supplies
      // the coordinates.
      report.position = PositionState::Failed;
      if (before != PositionState::Failed) log_line(fmt::format("weather: no position from Windows ({})", r.text));
      break;
  }
  // Set after every outcome, so failures and denials also wait out the interval.
  st.last_attempt = now;
}

// Publishes the search's answer unless the user typed something else meanwhile: then the
// answer no longer fits, the change already woke the next cycle, and the search still counts
// as under way. True when it was published.
// A failure text on one line of the log: curl may say more on several.
std::string one_line(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The typed text is compared and the report replaced under one hold of the mutex, so code that
// takes the same mutex cannot change the city in between. On false the hub is left untouched.
bool publish_search_answer(WeatherHub& hub, const std::string& text, const WeatherReport& report) {
  std::lock_guard lock(hub.mutex);
  if (hub.choice.city != text) return false;
  // A city found now is known, so the save that follows stores it.
  if (report.found != hub.report.found) hub.known.set(static_cast<std::size_t>(WeatherKey::Found));
  hub.report = report;
  return true;
}

// Searches for the typed city when it is wanted and due. The report goes out first with the
// searching flag set, then the search runs, and its answer is published only if the text still
// matches.
void city_step(WeatherCycleState& st, WeatherHub& hub, WeatherTake& t, WeatherSources& sources, WeatherInstant now,
               const std::string& lang) {
  WeatherReport& report = t.report;
  const std::string& text = t.choice.city;
  const bool not_now = !t.choice.auto_on || !t.choice.place_is_city || text.empty() || found_city(t.choice, report);
  // A city that was not found is retried after an hour; a failed lookup after three minutes.
  const std::int64_t interval = report.city_status == CityStatus::NotFound ? CITY_NOT_FOUND_RETRY_S : CITY_RETRY_S;
  const bool again = st.last_search && st.last_search->text == text;
  // An explicit search request skips both the snowing test and the interval. Otherwise it must be
  // snowing, and the same text has to wait: a lookup that failed 100 s ago is not repeated before
  // 180 s, while a new text is searched at once.
  if (not_now || (!t.search && (!t.snowing || (again && whole_seconds(now, st.last_search->at) < interval)))) {
    report.searching = false;
    return;
  }
  report.searching = true;
  publish_weather(hub, report);
  const std::string used = search_language(lang);
  const CitySearchResult r = sources.search(text, used);
  st.last_search = WeatherCycleState::Search{text, now};
  // The answer is prepared on a copy. If it is rejected below, the cycle's own report still has
  // the searching flag set when it is published at the end.
  WeatherReport answered = report;
  answered.searching = false;
  switch (r.outcome) {
    case CityOutcome::NotFound: answered.city_status = CityStatus::NotFound; break;
    case CityOutcome::Failed: answered.city_status = CityStatus::Failed; break;
    case CityOutcome::Found:
      answered.found = FoundCity{text, used, clean_text(r.name, 120), r.lat, r.lon};
      answered.city_status = CityStatus::Found;
      break;
  }
  if (!publish_search_answer(hub, text, answered)) return;
  report = answered;
  switch (r.outcome) {
    case CityOutcome::NotFound: log_line("weather: city not found"); break;
    case CityOutcome::Failed: log_line(fmt::format("weather: city lookup failed ({})", r.failure)); break;
    case CityOutcome::Found:
      log_line("weather: city found");
      // Comes after publish_search_answer, which has put the city into the hub and released the
      // mutex.
      weather_save(hub);
      break;
  }
}

void forecast_step(WeatherCycleState& st, WeatherSources& sources, WeatherInstant now, std::pair<double, double> coords) {
  const std::pair<double, double> place{round_tenth(coords.first), round_tenth(coords.second)};
  const bool changed = !st.last_place || *st.last_place != place;
  // The || binds before the ?:, so a new place or an earlier failure selects the 60 s interval.
  // Even a new place waits that long after the last request.
  if (!due(st.last_fetch, now, changed || st.last_fetch_failed ? FORECAST_RETRY_S : FORECAST_REFRESH_S)) return;
  const ForecastResult r = sources.fetch(place.first, place.second);
  const ForecastHour* hour = std::get_if<ForecastHour>(&r);
  log_line(fmt::format("weather: asked, {}", hour != nullptr ? "got an answer" : "failed"));
  if (hour == nullptr) log_line(fmt::format("weather: forecast request failed ({})", one_line(std::get<std::string>(r))));
  if (hour != nullptr) {
    st.forecast = WeatherCycleState::InHand{*hour, now};
    st.last_fetch_failed = false;
  } else {
    st.last_fetch_failed = true;
    // At the same place the old reading stays usable after a failure; at a new place it would
    // describe somewhere else, so it is dropped.
    if (changed) st.forecast.reset();
  }
  st.last_place = place;
  st.last_fetch = now;
}

// Drift is left out although the log line prints it as wind, so a change in drift alone logs
// nothing.
bool same_logged_fields(const WeatherSnow& a, const WeatherSnow& b) {
  return a.amount == b.amount && a.kind == b.kind && a.melt == b.melt;
}

// The order of the tests sets the priority: auto off, then an empty city, then missing
// coordinates, and only then the forecast request.
WeatherStatus status_without_weather(const WeatherChoice& choice, const WeatherReport& report, bool have_coords,
                                     bool fetch_failed) {
  if (!choice.auto_on) return WeatherStatus::Live;
  const bool city = choice.place_is_city;
  if (city && choice.city.empty()) return WeatherStatus::NoCity;
  if (!have_coords && city) {
    switch (report.city_status) {
      case CityStatus::NotFound: return WeatherStatus::CityNotFound;
      case CityStatus::Failed: return WeatherStatus::NoAnswer;
      default: return WeatherStatus::Waiting;
    }
  }
  if (!have_coords) return report.position == PositionState::AccessOff ? WeatherStatus::LocationOff : WeatherStatus::NoPosition;
  // Coordinates without a failed request mean that no usable reading is in hand yet, for example
  // because it is not snowing and no forecast was asked for.
  return fetch_failed ? WeatherStatus::NoAnswer : WeatherStatus::Waiting;
}

}  // namespace

PositionResult ServiceWeatherSources::locate() { return locate_computer(location_); }

CitySearchResult ServiceWeatherSources::search(const std::string& city, const std::string& lang) {
  return city_search(service_, city, lang, cancel_);
}

ForecastResult ServiceWeatherSources::fetch(double lat, double lon) { return fetch_forecast(service_, lat, lon, cancel_); }

// Sorting out access denied matters to position_step, which forgets the stored position on Denied
// but keeps it on Failed. The text is lower-case hex without a prefix, such as HRESULT(80070005).
PositionResult geolocation_error(std::uint32_t hresult) {
  PositionResult r;
  r.outcome = hresult == E_ACCESS_DENIED ? PositionOutcome::Denied : PositionOutcome::Failed;
  r.text = fmt::format("HRESULT({:x})", hresult);
  return r;
}

PositionResult position_from(double lat, double lon) {
  PositionResult r;
  // The negated comparisons also reject NaN, which fails every ordered comparison. Exactly 0, 0 is
  // treated as no coordinates.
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
  const std::string amount = snow.amount ? fmt::format("Some({})", static_cast<unsigned>(*snow.amount)) : "None";
  const std::int32_t wind = to_int<std::int32_t>(std::round(static_cast<double>(snow.drift)));
  return fmt::format("weather: amount={} snow={} melt={} wind={}", amount, snow_kind_name(snow.kind), snow.melt, wind);
}

// Works on its own copy of the take. The steps edit the report inside it, and the closing publish
// sends the result to the hub.
void run_weather_cycle(WeatherCycleState& st, WeatherHub& hub, WeatherTake t, WeatherSources& sources,
                       WeatherInstant now, const std::string& lang) {
  // Taken once, so every step of the cycle sees the same choice; a change wakes the next cycle.
  const bool on = t.choice.auto_on;
  const bool snowing = t.snowing;
  const bool city = t.choice.place_is_city;
  WeatherReport& report = t.report;

  if (on && snowing && !city) position_step(st, report, sources, now);

  // Called even when no search is wanted, because it then clears the searching flag.
  city_step(st, hub, t, sources, now, lang);

  std::optional<std::pair<double, double>> coords;
  if (city) {
    if (const std::optional<FoundCity> found = found_city(t.choice, report)) coords = std::pair{found->lat, found->lon};
  } else if (st.position) {
    // This may come from an earlier cycle; the position step need not have run or succeeded in
    // this one.
    coords = std::pair{st.position->lat, st.position->lon};
  }

  if (coords && on && snowing) forecast_step(st, sources, now, *coords);

  std::optional<WeatherNow> weather;
  WeatherStatus status = WeatherStatus::Live;
  // Looks only at the age of the reading, not at whether it is still snowing; exactly one hour
  // still counts.
  if (on && st.forecast && now - st.forecast->fetched_at <= FORECAST_USABLE) {
    const ForecastHour& h = st.forecast->hour;
    const WeatherSnow snow = derive_snow(h);
    weather = WeatherNow{h.snowfall, h.temperature, h.wind, h.wind_dir, h.gust, h.code, snow};
    if (!st.last_published || !same_logged_fields(*st.last_published, snow)) log_line(weather_amount_line(snow));
  } else {
    status = status_without_weather(t.choice, report, coords.has_value(), st.last_fetch_failed);
    // last_published is empty after a cycle without weather, so this is logged once per loss and
    // not in each cycle.
    if (st.last_published) log_line("weather: no answer in hand, manual amount");
  }

  report.weather = weather;
  report.status = status;
  publish_weather(hub, report);
  // Set last, since both log decisions above compare against the previous cycle's value.
  st.last_published = weather ? std::optional<WeatherSnow>(weather->snow) : std::nullopt;
}

void weather_cycle(WeatherCycleState& st, WeatherHub& hub, WeatherSources& sources, WeatherInstant now,
                   const std::string& lang) {
  run_weather_cycle(st, hub, take_weather_requests(hub), sources, now, lang);
}

void weather_worker(const StopToken& stop, WeatherHub& hub) {
  const WeatherService service = built_in_weather_service();
  if (service.contact.empty()) log_line("weather: this build names no contact address for the forecast service");
  // Shared with the stop's wake, which the stopping thread may still be running when this body,
  // seeing the stop, has returned.
  const auto cancel = std::make_shared<ProcessCancel>();
  ServiceWeatherSources sources(service, cancel.get());
  WeatherCycleState state;
  // Read once, so a later change of the UI language does not reach this worker's city searches.
  const std::string lang(lang_code(ui_language()));
  // The callback cancels first and then wakes the hub, to reach the worker both during a request
  // and during its wait. If it cannot be registered, the worker ends without running a cycle.
  if (!stop.on_stop([&hub, cancel] {
        cancel->cancel();
        wake_weather(hub);
      })) {
    return;
  }
  while (true) {
    wait_weather_wake(hub, CYCLE_WAIT);
    // Checked between the wait and the cycle, so the wake sent by a stop does not start another
    // round of requests.
    if (stop.stop_requested()) return;
    // One instant serves the whole cycle, and the steady clock keeps the intervals unaffected by
    // changes to the system time.
    weather_cycle(state, hub, sources, std::chrono::steady_clock::now(), lang);
  }
}

}  // namespace korvel
