/*
 * Reads the saved snow state by starting from a default Saved and replacing a field only when its
 * key holds a recognised value.
 */
#include "ui/saved_state.h"

#include <fmt/format.h>

#include "core/number_text.h"
#include "core/settings.h"
#include "core/snow_kind.h"

namespace korvel {
Saved parse_saved_state(std::string_view text) {
  Saved s;
  // Only an exact "0" switches this off; a missing key gives an empty optional, which differs from
  // "0" and counts as on.
  s.snowing = settings_text_get(text, "snowing") != "0";
  s.shy_snow = settings_text_get(text, "shy_snow") != "0";
  if (auto v = settings_text_get(text, "intensity")) {
    // The bound keeps the cast within range: "3" is accepted, "4" leaves the default.
    if (auto n = parse_unsigned(*v); n && *n < 4) s.intensity = static_cast<AmountLevel>(*n);
  }
  if (auto v = settings_text_get(text, "snow")) {
    for (std::uint8_t i = 0; i < 5; ++i) {
      if (*v == snow_kind_name(i)) s.snow = static_cast<SnowKind>(i);
    }
  }
  const auto shy = settings_text_get(text, "shy");
  // A missing key or "share" matches neither branch and keeps WhileSharing.
  if (shy == "hide") {
    s.shy = ShyMode::HideNow;
  } else if (shy == "off") {
    s.shy = ShyMode::Off;
  }
  return s;
}

const char* shy_mode_name(ShyMode m) {
  switch (m) {
    case ShyMode::HideNow: return "HideNow";
    case ShyMode::Off: return "Off";
    case ShyMode::WhileSharing: break;
  }
  return "WhileSharing";
}

std::string debug_text(const Saved& s) {
  return fmt::format("Saved {{ snowing: {}, intensity: {}, snow: {}, shy: {}, shy_snow: {} }}", s.snowing,
                     static_cast<unsigned>(s.intensity), static_cast<unsigned>(s.snow), shy_mode_name(s.shy),
                     s.shy_snow);
}

}  // namespace korvel
