// The recorded answers of the weather services (tests/data/weather) and small edits of them
// for the cases the recordings lack (a snow hour, a missing gust...).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace korvel::test {

// The forecast service's "complete" answer for 59 N 10 E, minified as the service sends it.
std::string forecast_sample();
// The same answer pretty-printed, as a JSON viewer saves it.
std::string pretty_forecast_sample();
// A file of tests/data/weather.
std::string weather_data(std::string_view name);

// The answer with each text replaced once inside its first time step only.
std::string edit_first_step(std::string answer, std::initializer_list<std::pair<std::string_view, std::string_view>> edits);

// The recorded answer turned into a snow hour: the symbol, precipitation mm and temperature °C.
std::string snow_forecast(std::string_view symbol, std::string_view precipitation, std::string_view temperature);

}  // namespace korvel::test
