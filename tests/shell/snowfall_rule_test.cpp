/*
 * Runs tables of cases through the rules that turn a frame's weather facts into a snow amount, a
 * rate and a push on the World. The rate rule is tested alone first, then as part of the full
 * decision, where the same rates must come out beside the level and the push. The snow kind rule
 * differs in that it remembers the kind last applied, so its cases depend on their order.
 */
#include "shell/snowfall_rule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/amount_level.h"
#include "sim/snowphys.h"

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
    // Exact comparison of floats holds here because halving a float of this size loses no bits:
    // 3.2f / 2 is the same value as 1.6f.
    EXPECT_EQ(snowfall_rate(c.snowing, c.level, c.override_rate, c.battery), c.rate)
        << c.snowing << " " << int(c.level.value_or(static_cast<AmountLevel>(99)));
  }
}

// The weather's rule for the frame: a forecast's amount is the level (none when it does not
// snow) and its wind and melt push the World; without a forecast the hand-picked amount holds
// and nothing pushes. Pausing takes the snow and the blizzard, never the wind.
TEST(DecideSnowfall, ForecastOrHandPickedAmountAndWhatThePauseAndTheBatteryTake) {
  // The byte is cast without a range check, so a case can pass a value such as 7 that names no
  // level. An empty amount stays empty and does not turn into level 0, which is Light.
  const auto forecast = [](std::optional<std::uint8_t> amount) {
    SnowfallFacts f;
    const std::optional<AmountLevel> level =
        amount ? std::optional<AmountLevel>(static_cast<AmountLevel>(*amount)) : std::nullopt;
    // The -40 and 0.8f come back unchanged in the expected wind pushes below.
    f.forecast = WeatherSnow{-40, 0.8f, SnowKind::WetSticky, level, true};
    f.intensity = AmountLevel::Light;  // never counts beside a forecast
    return f;
  };
  const auto by_hand = [](AmountLevel level) {
    SnowfallFacts f;
    f.intensity = level;
    return f;
  };
  // Takes the facts by value, so a change stays within its own case.
  const auto with = [](SnowfallFacts f, auto change) {
    change(f);
    return f;
  };
  const WeatherPush wind{-40, 0.8f, true, false};
  const WeatherPush wind_blizzard{-40, 0.8f, true, true};
  const WeatherPush calm{};
  // A blizzard picked by hand sets the last flag although nothing blows.
  const WeatherPush calm_blizzard{0, 0, false, true};
  using L = AmountLevel;
  struct Case {
    const char* what;
    SnowfallFacts facts;
    std::optional<AmountLevel> level;
    float rate;
    WeatherPush push;
  };
  // The blizzard flag follows the level, not the rate: byte 7 rates 3.2 without the flag, while an
  // override of 0.7 at Blizzard keeps it. A pause zeroes the rate and clears the flag but leaves
  // the level reported. Power saving halves the rate only, so a forecast blizzard at 1.6 still
  // pushes as one.
  const Case cases[] = {
      {"forecast without snow", forecast(std::nullopt), std::nullopt, 0, wind},
      {"forecast light", forecast(0), L::Light, 0.5f, wind},
      {"forecast medium", forecast(1), L::Medium, 1, wind},
      {"forecast heavy", forecast(2), L::Heavy, 2.2f, wind},
      {"forecast blizzard", forecast(3), L::Blizzard, 3.2f, wind_blizzard},
      {"forecast byte past the levels snows as a blizzard without one", forecast(7), static_cast<L>(7), 3.2f, wind},
      {"forecast without snow and --intensity",
       with(forecast(std::nullopt), [](auto& f) { f.intensity_override = 2.5f; }), std::nullopt, 2.5f, wind},
      {"no forecast, light", by_hand(L::Light), L::Light, 0.5f, calm},
      {"no forecast, medium", by_hand(L::Medium), L::Medium, 1, calm},
      {"no forecast, heavy", by_hand(L::Heavy), L::Heavy, 2.2f, calm},
      {"no forecast, blizzard", by_hand(L::Blizzard), L::Blizzard, 3.2f, calm_blizzard},
      {"--intensity over the blizzard level", with(by_hand(L::Blizzard), [](auto& f) { f.intensity_override = 0.7f; }),
       L::Blizzard, 0.7f, calm_blizzard},
      {"paused in a forecast blizzard", with(forecast(3), [](auto& f) { f.snowing = false; }), L::Blizzard, 0, wind},
      {"paused at the blizzard picked by hand", with(by_hand(L::Blizzard), [](auto& f) { f.snowing = false; }),
       L::Blizzard, 0, calm},
      {"power saving, forecast blizzard", with(forecast(3), [](auto& f) { f.power_saving = true; }), L::Blizzard,
       1.6f, wind_blizzard},
      {"power saving, heavy by hand", with(by_hand(L::Heavy), [](auto& f) { f.power_saving = true; }), L::Heavy, 1.1f,
       calm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SnowfallDecision d = decide_snowfall(c.facts);
    EXPECT_EQ(d.level, c.level);
    EXPECT_EQ(d.rate, c.rate);
    EXPECT_EQ(d.weather, c.push);
  }
}

// The kind the frame wants, one frame after another: the first frame applies and names one,
// the same kind again changes nothing, and a --snow kind gives its physics to every change while
// the line names the wanted kind.
TEST(SnowKindChange, AppliedOncePerChangeWithTheOverridesPhysics) {
  const SnowPhysics icy = *snow_kind_preset("icy");
  struct Case {
    const char* what;
    SnowKind wanted;
    std::optional<SnowPhysics> snow_override;
    std::optional<std::string> line;  // none: no change
    SnowPhysics physics;
  };
  // Rows without a line leave the physics empty because the loop moves on before comparing it.
  const Case cases[] = {
      {"the first frame", SnowKind::Fresh, std::nullopt, "snow type: fresh", fresh_snow()},
      {"the same kind", SnowKind::Fresh, std::nullopt, std::nullopt, {}},
      {"the forecast's wet snow", SnowKind::WetSticky, std::nullopt, "snow type: wet_sticky",
       *snow_kind_preset("wet_sticky")},
      {"dry powder under --snow icy", SnowKind::DryPowder, icy, "snow type: dry_powder", icy},
      {"the same again under --snow icy", SnowKind::DryPowder, icy, std::nullopt, {}},
  };
  // Lives outside the loop because snow_kind_change updates it and the next case relies on that.
  // It starts empty, which makes the first frame a change even for Fresh.
  std::optional<SnowKind> applied;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<SnowKindChange> change = snow_kind_change(applied, c.wanted, c.snow_override);
    // The wanted kind is remembered, not the override's. That is why DryPowder under icy reports a
    // change once and then nothing.
    EXPECT_EQ(applied, c.wanted);
    // Must stop the test on a mismatch, since the line is dereferenced below whenever a change
    // came back.
    ASSERT_EQ(change.has_value(), c.line.has_value());
    if (!change) continue;
    EXPECT_EQ(change->line, *c.line);
    EXPECT_EQ(change->physics, c.physics);
  }
}

}  // namespace
}  // namespace korvel
