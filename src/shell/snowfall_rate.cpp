#include "shell/snowfall_rate.h"

#include <algorithm>

#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {

float snowfall_rate(bool snowing, std::optional<AmountLevel> level, std::optional<float> intensity_override,
                    bool power_saving) {
  float rate = 0;
  if (snowing) {
    if (intensity_override) {
      rate = *intensity_override;
    } else if (level) {
      rate = RATE_OF_LEVEL[std::min<std::uint8_t>(static_cast<std::uint8_t>(*level), 3)];
    }
  }
  return power_saving ? rate * 0.5f : rate;
}

void set_blizzard(World& world, bool blizzard) {
  if (blizzard && !world.blizzard && world.storm < 0.01f) {
    const float u = uniform(world.rng);
    world.drift = u < 0.5f ? -1.0f : 1.0f;
  }
  world.blizzard = blizzard;
}

}  // namespace korvel
