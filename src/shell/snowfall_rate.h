// The snowfall rate of the frame step, from the snowing switch, the amount level, the
// --intensity override and power saving.
#pragma once

#include <cstdint>
#include <optional>

#include "core/amount_level.h"

namespace korvel {

// The rate of the amount levels light, medium, heavy and blizzard.
constexpr float RATE_OF_LEVEL[4] = {0.5f, 1.0f, 2.2f, 3.2f};

// level: the amount level when one is known.
float snowfall_rate(bool snowing, std::optional<AmountLevel> level, std::optional<float> intensity_override,
                    bool power_saving);

}  // namespace korvel
