/*
 * Checks the snowfall rate from the amount level, an override and battery power. Not snowing gives
 * 0 even with an override.
 */
#include "shell/snowfall_rate.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/amount_level.h"

namespace korvel {
namespace {

TEST(SnowfallRate, LevelsOverrideAndBattery) {
  struct Case {
    bool snowing;
    std::optional<AmountLevel> level;
    std::optional<float> override_rate;
    bool battery;
    float rate;
  };
  // Battery halves the rate, 3.2 to 1.6 and an override's 2.5 to 1.25. A level past the last one
  // counts as Blizzard.
  const Case cases[] = {
      {false, AmountLevel::Blizzard, std::nullopt, false, 0},
      {false, AmountLevel::Medium, 2.5f, false, 0},
      {true, AmountLevel::Light, std::nullopt, false, 0.5f},
      {true, AmountLevel::Medium, std::nullopt, false, 1.0f},
      {true, AmountLevel::Heavy, std::nullopt, false, 2.2f},
      {true, AmountLevel::Blizzard, std::nullopt, false, 3.2f},
      {true, static_cast<AmountLevel>(9), std::nullopt, false, 3.2f},
      {true, AmountLevel::Blizzard, std::nullopt, true, 1.6f},
      {true, std::nullopt, std::nullopt, false, 0},  // the forecast gives no amount
      {true, std::nullopt, 2.5f, false, 2.5f}, {true, std::nullopt, 2.5f, true, 1.25f},
  };
  for (const Case& c : cases) {
    // Exact comparison works for the battery cases because halving changes only a float's
    // exponent.
    EXPECT_EQ(snowfall_rate(c.snowing, c.level, c.override_rate, c.battery), c.rate)
        << c.snowing << " " << int(c.level.value_or(static_cast<AmountLevel>(99)));
  }
}

}  // namespace
}  // namespace korvel
