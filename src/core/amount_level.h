// How much snow falls: the levels of the tray menu's amount entries, stored as the number of
// the intensity setting and given by the weather's forecast.
#pragma once

#include <cstdint>

namespace korvel {

enum class AmountLevel : std::uint8_t {
  Light = 0,
  Medium = 1,
  Heavy = 2,
  Blizzard = 3,
};

}  // namespace korvel
