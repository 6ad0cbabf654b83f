// The city search: the maker's geocoding endpoint is asked for the typed city in the UI
// language, and the place name and coordinates are read by hand from its answer, which curl
// follows with a line break and the HTTP status ("-w").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "weather/forecast.h"

namespace korvel {

enum class CityOutcome : std::uint8_t {
  Found,     // name, lat and lon hold the place
  NotFound,  // the endpoint knows no such place
  Failed,    // no usable answer; failure says why
};

struct CitySearchResult {
  CityOutcome outcome = CityOutcome::Failed;
  std::string name;     // the endpoint's place name, when found
  double lat = 0;       // degrees, when found
  double lon = 0;       // degrees, when found
  std::string failure;  // when failed
  friend bool operator==(const CitySearchResult&, const CitySearchResult&) = default;
};

CitySearchResult city_found(std::string name, double lat, double lon);
CitySearchResult city_not_found();
CitySearchResult city_failed(std::string why);

// One of the six UI language codes: the part before the first "_" or "-" in ASCII lower case,
// "en" for any other.
std::string search_language(std::string_view code);

// Every UTF-8 byte but A-Z, a-z, 0-9 and "-._~" as "%XX".
std::string percent_encode(std::string_view text);

// https://<geocoding host>/geocode?q=<the trimmed city, encoded>&lang=<language>
std::string city_address(const WeatherService& service, std::string_view city, std::string_view lang);

// The status that curl's "-w" wrote: a decimal number from 1 to 65535 (a leading "+" allowed)
// after trimming; none for anything else, such as curl's 000 when no answer came.
std::optional<std::uint32_t> read_status_line(std::string_view line);

// The JSON string after the first "\"name\":", with the escapes read as the city search reads
// them (\n, \r and \t give a blank); none when there is no such string or it never closes.
std::optional<std::string> read_name_string(std::string_view body);

// What curl printed (the body, a line break, the status) and its error output, read into the
// outcome. Never starts anything.
CitySearchResult read_city_answer(std::string_view out, std::string_view err);

// Asks the endpoint and reads its answer; blocks until curl has ended, or a cancel ended it.
CitySearchResult city_search(const WeatherService& service, std::string_view city, std::string_view lang,
                             const ProcessCancel* cancel = nullptr);

}  // namespace korvel
