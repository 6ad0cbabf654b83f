/*
 * Fetches a forecast through curl, reads the first time step into a ForecastHour and derives the
 * snow to show from it. fetch_forecast builds on weather_curl, which the city search also uses,
 * and passes on only valid UTF-8 to parse_forecast. The parser narrows the text step by step with
 * plain searches, so each number is looked up only inside the part it belongs to. derive_snow is a
 * separate, later step that needs nothing but the reading; no state is kept between calls.
 */
#include "weather/forecast.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "core/version.h"

namespace korvel {
namespace {

constexpr std::string_view UNREADABLE = "unreadable answer";

// Turns a failed find into an empty view, so the parser can test several searches at once with
// empty().
std::string_view from(std::string_view text, std::size_t pos) {
  return pos == std::string_view::npos ? std::string_view() : text.substr(pos);
}

bool begins_with(std::string_view text, std::string_view word) { return text.substr(0, word.size()) == word; }

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; }

}  // namespace

std::string weather_user_agent(const WeatherService& service) {
  std::string agent = "Korvel/" + std::string(PROGRAM_VERSION);
  if (!service.contact.empty()) agent += " " + service.contact;
  return agent;
}

// The arguments end with a complete "-A" pair, so callers can append options or the address
// directly. A caller that makes curl print more than the answer must raise out_limit, as
// city_search does.
ProcessCommand weather_curl(const WeatherService& service) {
  // Every answer is bounded in time and size, only HTTPS is spoken and no curlrc is read.
  ProcessCommand command{system_program("curl"),
                         {"-q", "-sS", "-m", "15", "--max-filesize", std::to_string(ANSWER_LIMIT), "--proto", "=https",
                          "-A", weather_user_agent(service)},
                         true};
  command.out_limit = ANSWER_LIMIT;
  return command;
}

// For 52.25 this is round(522.5) / 10 = 52.3, and for -52.25 it is -52.3.
double round_tenth(double x) { return std::round(x * 10) / 10; }

std::string forecast_address(const WeatherService& service, double lat, double lon) {
  // Adding 0 turns a rounded -0 into 0, so no "-0.0" reaches the query.
  return fmt::format("https://{}/weatherapi/locationforecast/2.0/complete?lat={:.1f}&lon={:.1f}",
                     service.forecast_host, round_tenth(lat) + 0.0, round_tenth(lon) + 0.0);
}

std::string output_text(std::string_view bytes) {
  std::u16string units = wide(bytes);
  units.pop_back();
  return std::string(trim_ws(narrow(units)));
}

ForecastResult fetch_forecast(const WeatherService& service, double lat, double lon, const ProcessCancel* cancel) {
  ProcessCommand command = weather_curl(service);
  // With "-f" an HTTP status of 400 or more makes curl exit with an error, so an error page is
  // never parsed as a forecast.
  command.args.push_back("-f");
  command.args.push_back(forecast_address(service, lat, lon));
  const ProcessResult run = run_and_capture(command, CURL_RUN_LIMIT, cancel);
  if (!run.exited()) return run.error;
  if (run.exit_code != 0) return output_text(run.err);
  if (!utf8_valid(run.out)) return std::string("the answer is not UTF-8");
  return parse_forecast(run.out);
}

std::optional<double> json_number(std::string_view text, std::string_view key) {
  // The closing quote and colon are part of the pattern, so "wind_speed" does not match
  // "wind_speed_of_gust". A blank before the colon would not match either.
  const std::string pattern = fmt::format("\"{}\":", key);
  const std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = trim_ws(text.substr(at + pattern.size()));
  std::size_t n = 0;
  while (n < rest.size() && is_number_char(rest[n])) ++n;
  return parse_coordinate(rest.substr(0, n));
}

bool text_contains(std::string_view needle, std::string_view text) { return text.find(needle) != std::string_view::npos; }

std::uint8_t symbol_to_code(std::string_view symbol) {
  // Sleet is excluded even if the symbol also names snow; rain and an empty symbol give 0 as well.
  if (!text_contains("snow", symbol) || text_contains("sleet", symbol)) return 0;
  const bool heavy = begins_with(symbol, "heavy");
  // Showers come before the plain strengths, or "heavysnowshowers" would end as 75 instead of 86.
  // "lightsnowshowers" gives 85, as does "snowshowers".
  if (text_contains("showers", symbol)) return heavy ? 86 : 85;
  if (heavy) return 75;
  if (begins_with(symbol, "light")) return 71;
  return 73;
}

bool is_snow_code(std::uint8_t code) { return (code >= 71 && code <= 77) || code == 85 || code == 86; }

ForecastResult parse_forecast(std::string_view answer) {
  const std::string_view series = from(answer, answer.find("\"timeseries\":"));
  if (series.empty()) return std::string(UNREADABLE);
  constexpr std::string_view STEP = "{\"time\":";
  const std::size_t begin = series.find(STEP);
  if (begin == std::string_view::npos) return std::string(UNREADABLE);
  // The first step ends where the second begins; its own time is not looked at.
  const std::size_t next = series.find(STEP, begin + 1);
  // Cutting at the second step keeps a value missing from the first from being filled with a later
  // hour's. With a single step the rest of the text is taken.
  const std::string_view step = series.substr(begin, next == std::string_view::npos ? std::string_view::npos : next - begin);
  const std::string_view instant = from(step, step.find("\"instant\":"));
  const std::string_view hour = from(step, step.find("\"next_1_hours\":"));
  if (instant.empty() || hour.empty()) return std::string(UNREADABLE);

  std::string_view symbol;
  constexpr std::string_view SYMBOL = "\"symbol_code\":\"";
  if (const std::size_t s = hour.find(SYMBOL); s != std::string_view::npos) {
    symbol = hour.substr(s + SYMBOL.size());
    symbol = symbol.substr(0, symbol.find('"'));
    // The suffix is dropped here: "lightsnow_day" becomes "lightsnow" and then code 71. Without a
    // symbol the view stays empty and the code is 0, which is no error.
    symbol = symbol.substr(0, symbol.find('_'));
  }
  const std::uint8_t code = symbol_to_code(symbol);

  const std::optional<double> wind = json_number(instant, "wind_speed");
  if (!wind) return std::string(UNREADABLE);
  // A snow symbol without an amount is read as 0 mm, and snow_amount still makes it Light through
  // its code.
  const double precipitation = code != 0 ? json_number(hour, "precipitation_amount").value_or(0) : 0;
  const std::optional<double> temperature = json_number(instant, "air_temperature");
  const std::optional<double> direction = json_number(instant, "wind_from_direction");
  if (!temperature || !direction) return std::string(UNREADABLE);
  // Outside the Nordic area the service gives no gust: the gust is then the mean wind.
  const double gust = json_number(instant, "wind_speed_of_gust").value_or(*wind);

  ForecastHour h;
  h.snowfall = static_cast<float>(code != 0 ? precipitation * 0.7 : 0.0);
  h.temperature = static_cast<float>(*temperature);
  // Metres per second to km/h, the unit the thresholds below work in: 10 m/s gives 36.
  h.wind = static_cast<float>(*wind * 3.6);
  h.wind_dir = static_cast<float>(*direction);
  h.gust = static_cast<float>(gust * 3.6);
  h.code = code;
  // A number beyond what the fields hold (1e300) is no weather: the answer is damaged, and an
  // infinite wind would make the drift and gustiness not numbers.
  for (const float v : {h.snowfall, h.temperature, h.wind, h.wind_dir, h.gust}) {
    if (!std::isfinite(v)) return std::string(UNREADABLE);
  }
  return h;
}

std::optional<AmountLevel> snow_amount(float snowfall, std::uint8_t code, float gust) {
  // Either sign of snow is enough. The negated comparison sends a NaN snowfall to the code test as
  // well.
  if (!(snowfall > 0) && !is_snow_code(code)) return std::nullopt;
  // Gust counts only from 1.5 up: 3 mm of precipitation gives about 2.1, so Blizzard at a gust of
  // 50 km/h and Heavy below it; 1 mm gives 0.7 and is Medium.
  if (snowfall >= 1.5f) return gust >= 50.f ? AmountLevel::Blizzard : AmountLevel::Heavy;
  if (snowfall >= 0.5f) return AmountLevel::Medium;
  return AmountLevel::Light;
}

WeatherSnow derive_snow(const ForecastHour& h) {
  WeatherSnow s;
  s.amount = snow_amount(h.snowfall, h.code, h.gust);
  // The bounds belong to the colder kind: exactly -1.5 is Fresh and exactly -6 is DryPowder.
  s.kind = h.temperature > -1.5f ? SnowKind::WetSticky : h.temperature > -6.f ? SnowKind::Fresh : SnowKind::DryPowder;
  // A gust 20 km/h above the mean wind gives 1, one 30 or more above it the cap of 1.5; a gust
  // below the mean gives 0.
  s.gustiness = std::clamp((h.gust - h.wind) / 20.f, 0.f, 1.5f);
  // A negative wind speed (a damaged answer) pushes nothing rather than past the cap.
  s.drift = std::clamp(2.5f * h.wind, 0.f, 150.f) * std::sin((h.wind_dir + 180.f) * 0.017453292f);
  s.melt = h.temperature > 0;
  return s;
}

}  // namespace korvel
