// How the weather and the user's choices set the snow of a frame: which amount applies (the
// forecast's or the one picked by hand), the snowfall rate, the wind, melt and blizzard the World
// is pushed with, and the snow kind. Plain facts in, one decision out; snowfall_rule_win.cpp
// gathers the facts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/amount_level.h"
#include "core/snow_kind.h"
#include "sim/sim.h"
#include "weather/weather_state.h"

namespace korvel {

// The rate of the amount levels light, medium, heavy and blizzard.
constexpr float RATE_OF_LEVEL[4] = {0.5f, 1.0f, 2.2f, 3.2f};

// The snowfall rate from the snowing switch, the amount level when one is known, the
// --intensity override and power saving (half the snow).
float snowfall_rate(bool snowing, std::optional<AmountLevel> level, std::optional<float> intensity_override,
                    bool power_saving);

// What the frame step knows of the weather and the user's choices.
struct SnowfallFacts {
  std::optional<WeatherSnow> forecast;          // the weather's snow, while Auto has a usable forecast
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

// With a forecast its amount is the level (a forecast without snow has none) and its wind and
// melt push the World; without one the hand-picked amount applies and nothing pushes.
// A blizzard needs snowing and the blizzard level.
SnowfallDecision decide_snowfall(const SnowfallFacts& facts);

// ---- The snow kind ----

struct SnowKindChange {
  SnowPhysics physics;  // what the World's physics become
  std::string line;     // "snow type: {}"
};

// The wanted kind (the forecast's under Auto, else the one picked by hand) when it is not the
// one last applied: it becomes the applied one, and the World gets the --snow kind's physics
// when given, else the wanted kind's. The line names the wanted kind either way.
std::optional<SnowKindChange> snow_kind_change(std::optional<SnowKind>& applied, SnowKind wanted,
                                               const std::optional<SnowPhysics>& snow_override);

}  // namespace korvel
