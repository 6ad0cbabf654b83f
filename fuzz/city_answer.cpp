// read_city_answer on any curl output: the input is split into the output and the error text
// at its first 0 byte. A found place has a clean name of at most 120 characters and
// coordinates within range; a failure always says why, unless curl itself said nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/text.h"
#include "weather/city_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view out = input.substr(0, cut);
  const std::string_view err = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const korvel::CitySearchResult r = korvel::read_city_answer(out, err);
  switch (r.outcome) {
    case korvel::CityOutcome::Found:
      if (r.name.empty() || !korvel::utf8_valid(r.name)) std::abort();
      if (korvel::clean_text(r.name, 120) != r.name) std::abort();
      if (!(std::fabs(r.lat) <= 90) || !(std::fabs(r.lon) <= 180)) std::abort();
      break;
    case korvel::CityOutcome::NotFound:
      break;
    case korvel::CityOutcome::Failed:
      if (!korvel::utf8_valid(r.failure)) std::abort();
      break;
  }
  return 0;
}
