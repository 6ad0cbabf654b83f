// How the weather and the user's choices set the snow of a frame: which amount applies (the
// forecast's or the one picked by hand), the snowfall rate, and the wind, melt and blizzard the
// World is pushed with. Plain facts in, one decision out; the frame step gathers the facts.
#pragma once

#include <cstdint>
#include <optional>

#include "core/amount_level.h"
#include "sim/sim.h"

namespace korvel {

// What the frame step knows of the weather and the user's choices.
struct SnowfallFacts {
  bool forecast = false;                        // the weather has a usable forecast (Auto on)
  std::optional<std::uint8_t> forecast_amount;  // its amount byte, 0 light .. 3 blizzard; none: no snow
  float drift = 0;                              // the forecast's wind push, px/s
  float gustiness = 0;                          // the forecast's gustiness, 0 to 1.5
  bool melt = false;                            // the forecast's air is above 0 °C
  AmountLevel intensity = AmountLevel::Medium;  // the amount picked by hand
  std::optional<float> intensity_override;      // --intensity, a fixed rate
  bool snowing = true;                          // snow falls (not paused from the tray)
  bool power_saving = false;                    // on battery saver: half the snow
};

struct SnowfallDecision {
  std::optional<AmountLevel> level;  // the amount that applies; empty when the forecast has no snow
  float rate = 0;                    // FrameInput::rate, through snowfall_rate
  WeatherPush weather;               // the World's wind, melt and blizzard for the frame
};

// With a forecast its amount byte counts as a level (a forecast without snow has none) and its
// wind and melt push the World; without one the hand-picked amount applies and nothing pushes.
// A blizzard needs snowing and the blizzard level.
SnowfallDecision decide_snowfall(const SnowfallFacts& facts);

}  // namespace korvel
