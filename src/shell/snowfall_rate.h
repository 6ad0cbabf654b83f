// The snowfall rate of the frame step, from the snowing switch, the amount level, the
// --intensity override and power saving; and the World's blizzard flag.
#pragma once

#include <cstdint>
#include <optional>

#include "core/amount_level.h"

namespace korvel {

struct World;

// The rate of the amount levels light, medium, heavy and blizzard.
constexpr float RATE_OF_LEVEL[4] = {0.5f, 1.0f, 2.2f, 3.2f};

// level: the amount level when one is known.
float snowfall_rate(bool snowing, std::optional<AmountLevel> level, std::optional<float> intensity_override,
                    bool power_saving);

// Writes the World's blizzard flag; a blizzard that starts while the storm is calm draws the
// direction of its wind.
void set_blizzard(World& world, bool blizzard);

}  // namespace korvel
