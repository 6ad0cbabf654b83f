/*
 * Picks one base rate, the override before the level, and halves it under power saving; with
 * neither it stays 0.
 */
#include "shell/snowfall_rate.h"

#include <algorithm>

namespace korvel {

float snowfall_rate(bool snowing, std::optional<AmountLevel> level, std::optional<float> intensity_override,
                    bool power_saving) {
  float rate = 0;
  if (snowing) {
    if (intensity_override) {
      rate = *intensity_override;
    } else if (level) {
      // A level byte above 3 uses the last entry, 3.2.
      rate = RATE_OF_LEVEL[std::min<std::uint8_t>(static_cast<std::uint8_t>(*level), 3)];
    }
  }
  return power_saving ? rate * 0.5f : rate;
}

}  // namespace korvel
