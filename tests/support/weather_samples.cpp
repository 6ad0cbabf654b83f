/*
 * Loads recorded forecasts from the test data folder and derives variants by replacing text,
 * without parsing the JSON. snow_forecast goes through edit_first_step, which throws when a text
 * to replace is not found.
 */
#include "support/weather_samples.h"

#include <filesystem>
#include <stdexcept>

#include "support/scoped_data_dir.h"

namespace korvel::test {

std::string weather_data(std::string_view name) {
  return read_all(std::filesystem::path(KORVEL_TEST_DATA) / "weather" / std::string(name));
}

std::string forecast_sample() { return weather_data("forecast-complete-59-10.json"); }

std::string pretty_forecast_sample() { return weather_data("forecast-complete-59-10-pretty.json"); }

std::string edit_first_step(std::string answer, std::initializer_list<std::pair<std::string_view, std::string_view>> edits) {
  const std::size_t begin = answer.find("{\"time\":");
  for (const auto& [from, to] : edits) {
    // Looked up again for each edit, because a replacement of another length moves the start of
    // the second step. With a single step this is npos and the search runs to the end.
    const std::size_t end = answer.find("{\"time\":", begin + 1);
    const std::size_t at = answer.find(from, begin);
    if (at == std::string::npos || at >= end) throw std::logic_error("not in the first step: " + std::string(from));
    answer.replace(at, from.size(), to);
  }
  return answer;
}

std::string snow_forecast(std::string_view symbol, std::string_view precipitation, std::string_view temperature) {
  const std::string hour = "\"next_1_hours\":{\"summary\":{\"symbol_code\":\"" + std::string(symbol) +
                           "\"},\"details\":{\"precipitation_amount\":" + std::string(precipitation) + ",";
  const std::string air = "\"air_temperature\":" + std::string(temperature) + ",";
  // Both search texts contain the recorded values, cloudy, 0.0 and 12.5, so a recording with other
  // values in its first step throws here.
  return edit_first_step(forecast_sample(), {{"\"next_1_hours\":{\"summary\":{\"symbol_code\":\"cloudy\"},\"details\":{\"precipitation_amount\":0.0,", hour},
                                             {"\"air_temperature\":12.5,", air}});
}

}  // namespace korvel::test
