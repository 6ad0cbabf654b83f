#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ui/settings_controls.h"
#include "shell/one_shot.h"
#include "shell/run_options.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

TEST(OneShotOptions, TheFirstArgumentBeginningWithTheOptionGivesItsValue) {
  const std::vector<std::string> args = {"korvel.exe", "--settings-shotx", "--settings-shot=a.png",
                                         "--settings-shot=b.png", "--settings-tab="};
  EXPECT_EQ(joined_value(args, "--settings-shot="), std::optional<std::string_view>("a.png"));
  EXPECT_EQ(joined_value(args, "--settings-tab="), std::optional<std::string_view>(""));
  EXPECT_EQ(joined_value(args, "--show="), std::nullopt);
}

TEST(OneShotOptions, HoldIsWholeMillisecondsOrNothingWithoutANumber) {
  struct Case {
    const char* arg;
    std::optional<std::chrono::milliseconds> hold;
  };
  const Case cases[] = {
      {"--settings-hold=2", 2000ms},  {"--settings-hold=0.0019", 1ms}, {"--settings-hold=1.5", 1500ms},
      {"--settings-hold=-3", 0ms},    {"--settings-hold=nan", 0ms},    {"--settings-hold=", std::nullopt},
      {"--settings-hold=2s", std::nullopt},
  };
  for (const Case& c : cases) {
    // Only the first one counts, also when it holds no number.
    const std::vector<std::string> args = {"korvel.exe", c.arg, "--settings-hold=9"};
    EXPECT_EQ(settings_shot_hold(args), c.hold) << c.arg;
  }
  EXPECT_EQ(settings_shot_hold(std::vector<std::string>{"korvel.exe", "--settings-all"}), std::nullopt);
  // A hold beyond any clock saturates instead of wrapping round to a short one.
  const std::vector<std::string> huge = {"korvel.exe", "--settings-hold=1e30"};
  EXPECT_GT(settings_shot_hold(huge).value(), 1000h);
  // Too large for a float and with a second point: no number, so the default hold, not a
  // hold without end.
  const std::vector<std::string> two_points = {"korvel.exe", "--settings-hold=1" + std::string(40, '0') + ".0.5"};
  EXPECT_EQ(settings_shot_hold(two_points), std::nullopt);
}

TEST(OneShotOptions, PageWordsAreExact) {
  EXPECT_EQ(page_of_word("snow"), std::optional<std::uint32_t>(0));
  EXPECT_EQ(page_of_word("general"), std::optional<std::uint32_t>(1));
  EXPECT_EQ(page_of_word("tree"), std::optional<std::uint32_t>(2));
  for (const char* bad : {"Tree", "", "trees", " snow"}) EXPECT_EQ(page_of_word(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace korvel
