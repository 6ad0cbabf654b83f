// parse_forecast on any bytes: it reads or says "unreadable answer", never more; a reading's
// snow stays within its documented ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "weather/forecast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const korvel::ForecastResult r = korvel::parse_forecast(text);
  if (const auto* failure = std::get_if<std::string>(&r)) {
    if (*failure != "unreadable answer") std::abort();
    return 0;
  }
  const korvel::ForecastHour& h = std::get<korvel::ForecastHour>(r);
  if (h.code == 0 && h.snowfall != 0) std::abort();
  const korvel::WeatherSnow s = korvel::derive_snow(h);
  using korvel::AmountLevel;
  using korvel::SnowKind;
  if (s.kind != SnowKind::DryPowder && s.kind != SnowKind::Fresh && s.kind != SnowKind::WetSticky) std::abort();
  if (s.amount && *s.amount > AmountLevel::Blizzard) std::abort();
  // NaN cannot come out of a reading: the numbers are digits, signs, points and exponents.
  if (!(std::fabs(s.drift) <= 150.f) || !(s.gustiness >= 0.f && s.gustiness <= 1.5f)) std::abort();
  return 0;
}
