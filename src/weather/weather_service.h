// Where the weather requests go: the hosts and the contact address this build was made with.
#pragma once

#include <string>

namespace korvel {

// Tests point the requests at a loopback server.
struct WeatherService {
  std::string forecast_host;  // the forecast service, host and optional port
  std::string geocode_host;   // the maker's geocoding endpoint; empty when the build names none
  std::string contact;        // the maker's contact web address for the user agent; may be empty
};

// The hosts and the contact address this build was made with.
WeatherService built_in_weather_service();

}  // namespace korvel
