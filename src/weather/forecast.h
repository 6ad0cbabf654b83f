// The forecast request and its reading: the curl command both weather requests share, the
// request for one place, the reading of the answer's first hour (a few byte searches over the
// service's minified JSON, not a JSON reader), and the snow derived from that hour.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/process.h"
#include "weather/weather_service.h"
#include "weather/weather_state.h"

namespace korvel {

// One reading of the forecast's first hour.
struct ForecastHour {
  float snowfall = 0;     // next hour's precipitation mm × 0.7 when code is not 0, else 0
  float temperature = 0;  // air temperature, °C
  float wind = 0;         // mean wind speed, km/h
  float wind_dir = 0;     // direction the wind comes from, degrees
  float gust = 0;         // gust speed, km/h; the wind speed when the answer gives none
  std::uint8_t code = 0;  // weather code of the hour's symbol (symbol_to_code)
  friend bool operator==(const ForecastHour&, const ForecastHour&) = default;
};

// A reading, or why there is none.
using ForecastResult = std::variant<ForecastHour, std::string>;

// Each request is bounded by curl's own 15 s; the runner's limit only catches a curl that hangs.
inline constexpr std::chrono::milliseconds CURL_RUN_LIMIT{30000};

// The largest answer curl is asked to take, which the run holds it to as well: a curl that
// cannot tell the size up front (an answer without a length) ignores --max-filesize.
inline constexpr std::size_t ANSWER_LIMIT = 200000;

// The system's curl with the arguments every weather request begins with ("-q" first, or
// curl reads the user's configuration file anyway); callers append theirs.
ProcessCommand weather_curl(const WeatherService& service);

// The user agent: "Korvel/{version}" and the contact address after one blank, when there is one.
std::string weather_user_agent(const WeatherService& service);

// The address of the forecast for a place, each coordinate with exactly one decimal.
std::string forecast_address(const WeatherService& service, double lat, double lon);

// Asks the service for the place (already rounded to 0.1°) and reads the answer. The failure
// text is the system's error, curl's error output, or a word on an answer that is not UTF-8.
// A cancel ends the request at once (the weather thread's stop).
ForecastResult fetch_forecast(const WeatherService& service, double lat, double lon,
                              const ProcessCancel* cancel = nullptr);

// The first time step of an answer, or "unreadable answer".
ForecastResult parse_forecast(std::string_view answer);

// 0 (no snow), 71, 73, 75, 85 or 86 for a symbol already cut at its first underscore.
std::uint8_t symbol_to_code(std::string_view symbol);

// 71 to 77, 85 and 86.
bool is_snow_code(std::uint8_t code);

// The amount level when it snows (snowfall > 0 or a snow code), else none.
std::optional<AmountLevel> snow_amount(float snowfall, std::uint8_t code, float gust);

WeatherSnow derive_snow(const ForecastHour& hour);

// The number after the first "\"key\":" (white space skipped); none when the key is missing
// or no number follows (null, a quoted value).
std::optional<double> json_number(std::string_view text, std::string_view key);

bool text_contains(std::string_view needle, std::string_view text);

// A program's output as text: UTF-8 with malformed bytes replaced by U+FFFD, trimmed of white
// space at both ends.
std::string output_text(std::string_view bytes);

// round(x × 10) / 10, halves away from zero.
double round_tenth(double x);

}  // namespace korvel
