// The saved snow state that start-up reads from settings.txt (keys snowing, intensity, snow,
// shy, shy_snow; the tray menu writes them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/amount_level.h"
#include "core/snow_kind.h"

namespace korvel {

// When the snowmen hide; stored in the shy setting as "share", "hide" and "off".
enum class ShyMode : std::uint8_t {
  WhileSharing = 0,  // while the screen is shared (the default)
  HideNow = 1,
  Off = 2,
};

struct Saved {
  bool snowing = true;           // snow falls at all
  AmountLevel intensity = AmountLevel::Medium;
  SnowKind snow = SnowKind::Fresh;
  ShyMode shy = ShyMode::WhileSharing;
  bool shy_snow = true;          // the snow hides with the snowmen
  friend bool operator==(const Saved&, const Saved&) = default;
};

// Reads the five keys from a text in the format of settings.txt; missing or unknown values
// give the defaults above.
Saved parse_saved_state(std::string_view settings_text);

// Saved { snowing: true, intensity: 1, snow: 1, shy: WhileSharing, shy_snow: true }
std::string debug_text(const Saved& s);

const char* shy_mode_name(ShyMode m);

}  // namespace korvel
