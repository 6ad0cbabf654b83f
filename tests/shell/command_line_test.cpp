/*
 * Checks how the program's arguments turn into one of several modes or an ordinary run. The
 * helpers put a program name in front of the arguments, pass them to `read_command_line` and take
 * the expected alternative out of the variant it returns. The tests then check which mode wins,
 * which spelling of an option counts, and what a missing or unreadable value becomes. Two rules
 * recur: the first occurrence of an option decides, even when its value is useless, and flags must
 * match as whole arguments. `page_of_word` is tested directly, since the command line passes tab
 * words on unchecked.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ui/settings_controls.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// The program name takes the first place, as in a real argument list, so the options under test
// start at index 1.
CommandLine read(std::vector<std::string> args) {
  args.insert(args.begin(), "korvel.exe");
  return read_command_line(args);
}

// A wrong alternative fails the test but does not stop it: the caller then compares against a
// default `RunOptions`, where an unguarded `std::get` would throw.
RunOptions parse(std::vector<std::string> args) {
  const CommandLine line = read(std::move(args));
  EXPECT_TRUE(std::holds_alternative<RunOptions>(line));
  return std::holds_alternative<RunOptions>(line) ? std::get<RunOptions>(line) : RunOptions{};
}

// The counterpart of `parse` for the modes: the caller names the mode it expects, and any other
// result is a failure plus a default `Mode`.
template <typename Mode>
Mode mode_of(std::vector<std::string> args) {
  const CommandLine line = read(std::move(args));
  EXPECT_TRUE(std::holds_alternative<Mode>(line));
  return std::holds_alternative<Mode>(line) ? std::get<Mode>(line) : Mode{};
}

// Precedence is fixed by the program, not by the order of the arguments: test report, settings
// shot, wizard shot, show, wallpaper, then the run. Each line below drops the winner of the one
// before, so the next mode in that order comes up although weaker ones stand ahead of it.
TEST(CommandLineTest, TheTestReportThenTheFirstModeInTheirOrderElseTheRun) {
  EXPECT_TRUE(std::holds_alternative<TestReportMode>(read({"--show=intro", "--test-report"})));
  // `--test-report` is a whole argument, unlike the modes with a value: with `=1` attached it
  // selects nothing, and the run remains.
  EXPECT_TRUE(std::holds_alternative<RunOptions>(read({"--test-report=1", "--cpu"})));
  EXPECT_EQ(mode_of<SettingsShotMode>({"--show=intro", "--wallpaper=x", "--wizard-shot=w.png", "--settings-shot=s.png"}).path,
            "s.png");
  EXPECT_EQ(mode_of<WizardShotMode>({"--wallpaper=x", "--show=intro", "--wizard-shot=w.png"}).path, "w.png");
  EXPECT_EQ(mode_of<ShowMode>({"--wallpaper=x", "--show=intro"}).value, "intro");
  EXPECT_EQ(mode_of<WallpaperMode>({"--cpu", "--wallpaper=mine"}).name, "mine");
  // A mode's option is a prefix, and its first occurrence counts.
  EXPECT_TRUE(std::holds_alternative<RunOptions>(read({"--settings-shot", "--show", "--wallpaper"})));
  // The prefix includes the equals sign, so `--settings-shotx` is passed over and does not use up
  // the first occurrence.
  EXPECT_EQ(mode_of<SettingsShotMode>({"--settings-shotx", "--settings-shot=a.png", "--settings-shot=b.png"}).path,
            "a.png");
  // An empty name still selects the mode; only a missing equals sign does not.
  EXPECT_EQ(mode_of<WallpaperMode>({"--wallpaper="}).name, "");
}

// Here the value is the argument after the option. Seconds may have a fraction and are kept in
// nanoseconds, so "1.5" gives 1500 ms.
TEST(CommandLineTest, ValueOptionsTakeTheFirstOccurrenceAndNeedANumber) {
  EXPECT_EQ(parse({"--exit-after", "5"}).exit_after, std::optional(std::chrono::nanoseconds(5s)));
  EXPECT_EQ(parse({"--exit-after", "1.5"}).exit_after, std::optional(std::chrono::nanoseconds(1500ms)));
  EXPECT_EQ(parse({"--exit-after", "0"}).exit_after, std::optional(std::chrono::nanoseconds(0)));
  // Only the first occurrence counts, also when it has no usable value.
  EXPECT_EQ(parse({"--exit-after", "x", "--exit-after", "3"}).exit_after, std::nullopt);
  EXPECT_EQ(parse({"--exit-after"}).exit_after, std::nullopt);
  // Values that are no duration count as not given.
  for (const char* bad : {"-1", "inf", "nan", "1e30", ""}) {
    // 1e30 is a readable number, but as 1e39 ns it is far beyond a 64-bit count of about 9.2e18,
    // so it has to be refused before the conversion.
    EXPECT_EQ(parse({"--exit-after", bad}).exit_after, std::nullopt) << bad;
  }
  EXPECT_EQ(parse({"--intensity", "2"}).intensity, std::optional(2.0f));
  EXPECT_EQ(parse({"--intensity", "+0.5"}).intensity, std::optional(0.5f));
  EXPECT_EQ(parse({"--intensity", "-3"}).intensity, std::optional(-3.0f));  // not range-checked
  EXPECT_EQ(parse({"--intensity", "word"}).intensity, std::nullopt);
  EXPECT_EQ(parse({"--intensity"}).intensity, std::nullopt);
  // Hexadecimal is refused as a whole; reading just the leading 0 would give an intensity of zero.
  EXPECT_EQ(parse({"--intensity", "0x10"}).intensity, std::nullopt);
  // Too large for a float and with a second point: no number, not an infinite snowfall or wait.
  const std::string huge_with_two_points = "1" + std::string(40, '0') + ".0.5";
  EXPECT_EQ(parse({"--intensity", huge_with_two_points}).intensity, std::nullopt);
  EXPECT_EQ(parse({"--exit-after", huge_with_two_points}).exit_after, std::nullopt);
  // With a single point the text is a well-formed number of about 1e40. That exceeds the largest
  // float, about 3.4e38, and becomes infinity, so size alone does not make an intensity
  // unreadable.
  EXPECT_EQ(parse({"--intensity", "1" + std::string(40, '0') + ".5"}).intensity,
            std::optional(std::numeric_limits<float>::infinity()));
}

// `--snow` takes its value from the next argument or after an equals sign, and the earlier of the
// two forms wins. A longer word such as `--snowy` is neither form. The value keeps its case and is
// not checked here.
TEST(CommandLineTest, SnowScan) {
  EXPECT_EQ(parse({"--snow", "icy"}).snow, std::optional<std::string>("icy"));
  EXPECT_EQ(parse({"--snow=icy"}).snow, std::optional<std::string>("icy"));
  EXPECT_EQ(parse({"--snowy", "icy"}).snow, std::nullopt);
  EXPECT_EQ(parse({"--snowy=fresh", "--snow=icy"}).snow, std::optional<std::string>("icy"));
  EXPECT_EQ(parse({"--snow"}).snow, std::nullopt);
  // Given but empty differs from absent: this holds an empty string, while a bare `--snow` at the
  // end holds nothing.
  EXPECT_EQ(parse({"--snow="}).snow, std::optional<std::string>(""));
  EXPECT_EQ(parse({"--snow=Icy", "--snow", "fresh"}).snow, std::optional<std::string>("Icy"));
}

TEST(CommandLineTest, FlagsAreWholeArguments) {
  const RunOptions o = parse({"--cpu", "--ignore-away"});
  EXPECT_TRUE(o.cpu);
  EXPECT_TRUE(o.ignore_away);
  EXPECT_FALSE(o.no_intro);
  EXPECT_FALSE(parse({"--cpu=1", "--CPU"}).cpu);
  EXPECT_TRUE(parse({"--no-intro"}).no_intro);
}

// `--update-failed` is read in two ways: `update_failed` keeps the first value untouched, spaces
// included, while `failed_versions` gathers the repeated ones in order with the spaces trimmed.
TEST(CommandLineTest, TheUpdatersArgumentsReachTheRun) {
  const RunOptions o = parse({"--update-failed= 1.3.0 ", "--updated-from=1.2.3", "--update-failed=1.4.0"});
  EXPECT_EQ(o.update.updated_from, std::optional<std::string>("1.2.3"));
  EXPECT_EQ(o.update.update_failed, std::optional<std::string>(" 1.3.0 "));
  EXPECT_EQ(o.update.failed_versions, (std::vector<std::string>{"1.3.0", "1.4.0"}));
  EXPECT_EQ(parse({}).update.updated_from, std::nullopt);
}

TEST(CommandLineTest, SettingsShotCompanions) {
  const SettingsShotMode none = mode_of<SettingsShotMode>({"--settings-shot=a.png"});
  EXPECT_FALSE(none.all_rows);
  EXPECT_FALSE(none.visible);
  EXPECT_EQ(none.city, std::nullopt);
  EXPECT_EQ(none.tab, std::nullopt);
  EXPECT_EQ(none.hold, std::nullopt);
  EXPECT_EQ(none.prompt_path, std::nullopt);
  // Companions count on either side of the mode's own option, so the scan must cover the whole
  // line and not just what follows `--settings-shot`.
  const SettingsShotMode all = mode_of<SettingsShotMode>(
      {"--settings-all", "--settings-shot=a.png", "--settings-visible", "--settings-city=looking",
       "--settings-tab=Tree", "--settings-tab=general", "--settings-prompt-shot=p.png", "--settings-city=found"});
  EXPECT_TRUE(all.all_rows);
  EXPECT_TRUE(all.visible);
  EXPECT_EQ(all.city, std::optional<std::string>("looking"));
  EXPECT_EQ(all.tab, std::optional<std::string>("Tree"));  // checked, and logged, by the mode
  EXPECT_EQ(all.prompt_path, std::optional<std::string>("p.png"));
  // Whole arguments for the flags.
  EXPECT_FALSE(mode_of<SettingsShotMode>({"--settings-shot=a.png", "--settings-all=1"}).all_rows);
  EXPECT_EQ(mode_of<SettingsShotMode>({"--settings-shot=a.png", "--settings-tab="}).tab, std::optional<std::string>(""));
}

// Seconds become milliseconds with the rest cut off: 0.0019 s is 1.9 ms and gives 1 ms. Negative
// values and nan count as numbers and give a hold of zero, whereas an empty value or trailing text
// such as "2s" gives no hold.
TEST(CommandLineTest, HoldIsWholeMillisecondsOrNothingWithoutANumber) {
  struct Case {
    const char* arg;
    std::optional<std::chrono::milliseconds> hold;
  };
  const Case cases[] = {
      {"--settings-hold=2", 2000ms},  {"--settings-hold=0.0019", 1ms}, {"--settings-hold=1.5", 1500ms},
      {"--settings-hold=-3", 0ms},    {"--settings-hold=nan", 0ms},    {"--settings-hold=", std::nullopt},
      {"--settings-hold=2s", std::nullopt},
  };
  // The shot option goes in front because the hold is read only as part of that mode.
  const auto hold = [](std::vector<std::string> args) {
    args.insert(args.begin(), "--settings-shot=a.png");
    return mode_of<SettingsShotMode>(std::move(args)).hold;
  };
  for (const Case& c : cases) {
    // Only the first one counts, also when it holds no number.
    EXPECT_EQ(hold({c.arg, "--settings-hold=9"}), c.hold) << c.arg;
  }
  EXPECT_EQ(hold({"--settings-all"}), std::nullopt);
  // A hold beyond any clock saturates instead of wrapping round to a short one.
  EXPECT_GT(hold({"--settings-hold=1e30"}).value(), 1000h);
  // Too large for a float and with a second point: no number, so the default hold, not a
  // hold without end.
  EXPECT_EQ(hold({"--settings-hold=1" + std::string(40, '0') + ".0.5"}), std::nullopt);
}

// Case, surrounding spaces and extra letters all matter. The "Tree" that `--settings-tab` hands on
// unchanged above is therefore no page here.
TEST(CommandLineTest, PageWordsAreExact) {
  EXPECT_EQ(page_of_word("snow"), std::optional<std::uint32_t>(0));
  EXPECT_EQ(page_of_word("general"), std::optional<std::uint32_t>(1));
  EXPECT_EQ(page_of_word("tree"), std::optional<std::uint32_t>(2));
  for (const char* bad : {"Tree", "", "trees", " snow"}) EXPECT_EQ(page_of_word(bad), std::nullopt) << bad;
}

// The step falls back to 1 when its value has no number. `location_off` has three states: nothing
// without the option, true for exactly "off", and false for any other value, "Off" and the empty
// one included.
TEST(CommandLineTest, WizardShotCompanions) {
  struct Case {
    std::vector<std::string> args;
    std::uint32_t step;
    std::optional<bool> location_off;
  };
  const Case cases[] = {
      {{}, 1, std::nullopt},
      {{"--wizard-step=3", "--wizard-step=2"}, 3, std::nullopt},
      {{"--wizard-step=+2"}, 2, std::nullopt},
      {{"--wizard-step=", "--wizard-location=off"}, 1, true},
      {{"--wizard-step=-"}, 1, std::nullopt},
      {{"--wizard-step=x", "--wizard-location=on"}, 1, false},
      {{"--wizard-location=Off"}, 1, false},
      {{"--wizard-location="}, 1, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--wizard-shot=w.png");
    const WizardShotMode m = mode_of<WizardShotMode>(args);
    EXPECT_EQ(m.step, c.step) << testing::PrintToString(c.args);
    EXPECT_EQ(m.location_off, c.location_off) << testing::PrintToString(c.args);
  }
}

// "intro" must match exactly, but "wizard" is a prefix: colons after it are skipped, however many,
// and a plus sign may precede the step. So "wizard:::+4" gives 4, text without a usable number
// gives 1, and 99999999999 stops at the largest 32-bit value instead of wrapping.
TEST(CommandLineTest, ShowValueIntroOrTheWizardAtAStep) {
  struct Case {
    const char* value;
    std::optional<ShowRequest> want;
  } cases[] = {
      {"intro", ShowRequest{true, 1}},
      {"Intro", std::nullopt},
      {"intro:2", std::nullopt},
      {"", std::nullopt},
      {"settings", std::nullopt},
      {"wizard", ShowRequest{false, 1}},
      {"wizard:", ShowRequest{false, 1}},
      {"wizard:3", ShowRequest{false, 3}},
      {"wizard3", ShowRequest{false, 3}},
      {"wizard:::+4", ShowRequest{false, 4}},
      {"wizard:+", ShowRequest{false, 1}},
      {"wizard:-", ShowRequest{false, 1}},
      {"wizard:-2", ShowRequest{false, 1}},
      {"wizard:two", ShowRequest{false, 1}},
      {"wizard:0", ShowRequest{false, 0}},  // the wizard shows step 0 as the first
      {"wizard:99999999999", ShowRequest{false, 4294967295u}},
  };
  for (const Case& c : cases) {
    const ShowMode m = mode_of<ShowMode>({std::string("--show=") + c.value});
    EXPECT_EQ(m.value, c.value);
    // Stops on a mismatch, so `c.want` holds a value wherever `m.request` does below.
    ASSERT_EQ(m.request.has_value(), c.want.has_value()) << c.value;
    if (m.request) {
      EXPECT_EQ(m.request->intro, c.want->intro) << c.value;
      EXPECT_EQ(m.request->step, c.want->step) << c.value;
    }
  }
  EXPECT_TRUE(mode_of<ShowMode>({"--mute", "--show=intro"}).mute);
  EXPECT_FALSE(mode_of<ShowMode>({"--show=intro", "--muted"}).mute);
}

}  // namespace
}  // namespace korvel
