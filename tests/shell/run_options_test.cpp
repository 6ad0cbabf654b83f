/*
 * Checks how command-line arguments become RunOptions. Each case passes through parse, which puts
 * the program's name in front, and looks at one option. An option that is missing or has an
 * unusable value comes back as nullopt, so it stays distinct from a given zero or empty text.
 */
#include "shell/run_options.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace korvel {
namespace {

using namespace std::chrono_literals;

RunOptions parse(std::vector<std::string> args) {
  // The parser takes the whole argument list, whose first entry is the program and not an option.
  args.insert(args.begin(), "korvel.exe");
  return parse_run_options(args);
}

TEST(RunOptionsTest, ValueOptionsTakeTheFirstOccurrenceAndNeedANumber) {
  EXPECT_EQ(parse({"--exit-after", "5"}).exit_after, std::optional(std::chrono::nanoseconds(5s)));
  EXPECT_EQ(parse({"--exit-after", "1.5"}).exit_after, std::optional(std::chrono::nanoseconds(1500ms)));
  EXPECT_EQ(parse({"--exit-after", "0"}).exit_after, std::optional(std::chrono::nanoseconds(0)));
  // Only the first occurrence counts, also when it has no usable value.
  EXPECT_EQ(parse({"--exit-after", "x", "--exit-after", "3"}).exit_after, std::nullopt);
  EXPECT_EQ(parse({"--exit-after"}).exit_after, std::nullopt);
  // Values that are no duration count as not given.
  for (const char* bad : {"-1", "inf", "nan", "1e30", ""}) {
    EXPECT_EQ(parse({"--exit-after", bad}).exit_after, std::nullopt) << bad;
  }
  EXPECT_EQ(parse({"--intensity", "2"}).intensity, std::optional(2.0f));
  EXPECT_EQ(parse({"--intensity", "+0.5"}).intensity, std::optional(0.5f));
  EXPECT_EQ(parse({"--intensity", "-3"}).intensity, std::optional(-3.0f));  // not range-checked
  EXPECT_EQ(parse({"--intensity", "word"}).intensity, std::nullopt);
  EXPECT_EQ(parse({"--intensity"}).intensity, std::nullopt);
  // Hexadecimal is refused outright: the result is neither 16 nor the leading 0.
  EXPECT_EQ(parse({"--intensity", "0x10"}).intensity, std::nullopt);
  // Too large for a float and with a second point: no number, not an infinite snowfall or wait.
  const std::string huge_with_two_points = "1" + std::string(40, '0') + ".0.5";
  EXPECT_EQ(parse({"--intensity", huge_with_two_points}).intensity, std::nullopt);
  EXPECT_EQ(parse({"--exit-after", huge_with_two_points}).exit_after, std::nullopt);
  // With a single point the same digits are a number. 1e40 lies beyond the largest float, about
  // 3.4e38, and becomes infinity, which the intensity keeps because its range is not checked.
  EXPECT_EQ(parse({"--intensity", "1" + std::string(40, '0') + ".5"}).intensity,
            std::optional(std::numeric_limits<float>::infinity()));
}

TEST(RunOptionsTest, SnowScan) {
  EXPECT_EQ(parse({"--snow", "icy"}).snow, std::optional<std::string>("icy"));
  EXPECT_EQ(parse({"--snow=icy"}).snow, std::optional<std::string>("icy"));
  EXPECT_EQ(parse({"--snowy", "icy"}).snow, std::nullopt);
  // The scan passes over a longer name that merely begins with --snow and goes on to the real
  // option.
  EXPECT_EQ(parse({"--snowy=fresh", "--snow=icy"}).snow, std::optional<std::string>("icy"));
  EXPECT_EQ(parse({"--snow"}).snow, std::nullopt);
  EXPECT_EQ(parse({"--snow="}).snow, std::optional<std::string>(""));
  // The first occurrence wins across both spellings, and the value keeps its case.
  EXPECT_EQ(parse({"--snow=Icy", "--snow", "fresh"}).snow, std::optional<std::string>("Icy"));
}

TEST(RunOptionsTest, FlagsAreWholeArguments) {
  const RunOptions o = parse({"--cpu", "--ignore-away"});
  EXPECT_TRUE(o.cpu);
  EXPECT_TRUE(o.ignore_away);
  EXPECT_FALSE(o.no_intro);
  EXPECT_FALSE(parse({"--cpu=1", "--CPU"}).cpu);
}

}  // namespace
}  // namespace korvel
