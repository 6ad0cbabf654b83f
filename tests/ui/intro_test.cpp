/*
 * Checks the intro's timeline, its skip rules, its sound file and the decision whether to play it,
 * with times and key states passed in rather than read from the system. The IntroClock is the
 * state shared between ticks: intro_step compares it with the current keys and time, updates it,
 * and returns what changed as an IntroTick. The step tests therefore depend on the order of their
 * calls. The first-run tests pair the chosen plan with the lines it logs.
 */
#include "ui/intro.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "intro_sound.h"
#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/first_run.h"

namespace korvel {
namespace {

using std::chrono::milliseconds;
using Time = std::chrono::steady_clock::time_point;

// Lies an hour after the clock's epoch, so a start time left at zero would show up as 3600 seconds
// gone by.
const Time T0{std::chrono::hours(1)};

// Adding 0.5 before the cast rounds to the nearest nanosecond, where the cast alone would cut off
// a product that lands just below a whole number. This holds for times from zero up; a negative
// one would be rounded the wrong way.
Time at(double seconds) { return T0 + std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9 + 0.5)); }

// The dimming rises to 89 by 0.6 s, the wizard fades in from 3.0 to 4.0 s, and the dimming falls
// back to 0 between 6.0 and 6.8 s. Halfway through each ramp the level is about half its peak: 45
// of 89 at 0.3 and 6.4 s, 128 of 255 at 3.5 s.
TEST(IntroLevels, FollowTheCurveAtItsBoundaries) {
  struct Case {
    double t;
    int dim;
    int fade;
  } cases[] = {
      {0.0, 0, 0},    {0.3, 45, 0},    {0.6, 89, 0},   {2.0, 89, 0},  {3.0, 89, 0},
      {3.5, 89, 128}, {4.0, 89, 255},  {5.99, 89, 255}, {6.0, 89, 255}, {6.4, 45, 255},
      {6.8, 0, 255},  {6.85, 0, 255},
  };
  for (const Case& c : cases) {
    const IntroLevels l = intro_levels(c.t);
    EXPECT_EQ(l.dim, c.dim) << "t=" << c.t;
    EXPECT_EQ(l.fade, c.fade) << "t=" << c.t;
  }
}

TEST(IntroLevels, EndAtSixPointNineOrSixWithReducedMotion) {
  EXPECT_FALSE(intro_over(6.899, false));
  EXPECT_TRUE(intro_over(6.9, false));
  EXPECT_FALSE(intro_over(5.999, true));
  EXPECT_TRUE(intro_over(6.0, true));
  // A now before the start counts as 0 seconds rather than a negative time.
  EXPECT_EQ(intro_seconds(T0, T0 - milliseconds(5)), 0.0);  // a clock that went backwards
}

TEST(IntroSkip, IgnoresModifiersAndTheWindowsKeys) {
  for (int code : {16, 17, 18, 91, 92, 160, 161, 162, 163, 164, 165}) {
    KeyStates now{};
    now[code] = true;
    EXPECT_EQ(first_skip(KeyStates{}, now), std::nullopt) << code;
  }
  // 0x5d and 0xa6 come directly after the ignored codes 92 and 165, so they catch an ignored range
  // that reaches one too far.
  for (int code : {1, 2, 4, 5, 6, 0x1b, 0x41, 0x0d, 0x5d, 0xa6, 0xff}) {
    KeyStates now{};
    now[code] = true;
    EXPECT_EQ(first_skip(KeyStates{}, now), code) << code;
  }
  KeyStates now{};
  // 0x10 is the lowest of the three but is an ignored modifier, so it must be dropped before the
  // lowest code is chosen.
  now[0x41] = now[0x1b] = now[0x10] = true;
  EXPECT_EQ(first_skip(KeyStates{}, now), 0x1b);  // the lowest code wins
  EXPECT_EQ(intro_key_line(0x1b), "intro: key or button 0x1b");
  EXPECT_EQ(intro_key_line(1), "intro: key or button 0x01");
  EXPECT_EQ(intro_key_line(0xa6), "intro: key or button 0xa6");
}

// Each step stores the keys it saw for the next one to compare with. The release at 0.2 has to be
// seen by a tick, or the Enter at 0.3 would still look like the same long press.
TEST(IntroStep, AKeyHeldFromTheStartSkipsOnlyWhenPressedAgain) {
  IntroClock clock;
  clock.started = T0;
  clock.keys_down[0x0d] = true;  // the Enter that started the program
  KeyStates keys{};
  keys[0x0d] = true;
  EXPECT_FALSE(intro_step(clock, keys, at(0.1)).skip_key);
  keys[0x0d] = false;
  EXPECT_FALSE(intro_step(clock, keys, at(0.2)).skip_key);
  keys[0x0d] = true;
  EXPECT_EQ(intro_step(clock, keys, at(0.3)).skip_key, 0x0d);
}

// A tap that went down and up again between two ticks is found by the press it left, not by
// the key state, which shows it up at both ticks.
TEST(IntroStep, ATapBetweenTwoTicksSkips) {
  IntroClock clock;
  clock.started = T0;
  clock.keys_down[0x0d] = true;  // held since the start
  EXPECT_FALSE(intro_step(clock, KeyStates{}, at(0.1)).skip_key);
  clock.pressed[0x10] = clock.pressed[0x5b] = true;  // Shift and the Windows key never skip
  EXPECT_FALSE(intro_step(clock, KeyStates{}, at(0.2)).skip_key);
  EXPECT_FALSE(clock.pressed[0x10]);  // each tick takes the presses
  EXPECT_FALSE(intro_step(clock, KeyStates{}, at(0.3)).skip_key);
  clock.pressed[0x41] = true;
  EXPECT_EQ(intro_step(clock, KeyStates{}, at(0.4)).skip_key, 0x41);

  // A press of a key that was down at the last tick is a new press: it was let go between.
  IntroClock held;
  held.started = T0;
  held.keys_down[0x1b] = true;
  KeyStates down{};
  down[0x1b] = true;
  // The key is down at both ticks, so comparing the states finds nothing new; the noted press
  // alone makes the next tick skip.
  EXPECT_FALSE(intro_step(held, down, at(0.1)).skip_key);
  held.pressed[0x1b] = true;
  EXPECT_EQ(intro_step(held, down, at(0.2)).skip_key, 0x1b);
  KeyStates pressed{};
  pressed[0x41] = pressed[0x02] = true;
  EXPECT_EQ(first_skip(KeyStates{}, KeyStates{}, pressed), 0x02);  // the lowest code wins here too
}

// Ticks along the whole timeline and records which alphas were applied when.
TEST(IntroStep, AppliesEachChangedAlphaOnceAndEndsOnTime) {
  for (bool wizard : {false, true}) {
    IntroClock clock;
    clock.started = T0;
    clock.has_wizard = wizard;
    int dim_calls = 0, wizard_calls = 0;
    std::optional<double> done_at;
    // Steps by 15 ms, the interval at which the intro asks for its timer. The limit of 7500 ends
    // the loop should done never come, and the assertion after it then reports that.
    for (int ms = 0; ms <= 7500 && !done_at; ms += 15) {
      const IntroTick tick = intro_step(clock, KeyStates{}, T0 + milliseconds(ms));
      if (tick.done) done_at = ms / 1000.0;
      if (tick.dim) {
        ++dim_calls;
        EXPECT_EQ(*tick.dim, clock.dim_alpha);
      }
      if (tick.wizard) ++wizard_calls;
      // 4005 is 267 * 15, the first tick after the fade-in ends at 4.0 s. Without a wizard its
      // alpha must stay 0 although the timeline has reached 255.
      if (ms == 4005) {
        EXPECT_EQ(clock.wizard_alpha, wizard ? 255 : 0);
        EXPECT_EQ(clock.dim_alpha, 89);
      }
      // The last tick before the fade-out ends at 6.8 s. A straight line would still stand at 89 *
      // 5 / 800 = 0.56 and round to 1, so the expected 0 needs a curve that flattens towards its
      // end.
      if (ms == 6795) {
        EXPECT_EQ(clock.dim_alpha, 0);
      }
    }
    ASSERT_TRUE(done_at);
    // 6900 is a multiple of 15, so a tick falls on the end itself; the tolerance allows one tick
    // more for rounding.
    EXPECT_NEAR(*done_at, 6.9, 0.016);
    EXPECT_GT(dim_calls, 10);
    EXPECT_EQ(wizard_calls > 0, wizard);
  }
}

// The times include moments when the ordinary timeline has changed an alpha, and a wizard is
// present, so an empty tick shows that reduced motion leaves both alphas alone.
TEST(IntroStep, ReducedMotionOnlyEndsAtSixSeconds) {
  IntroClock clock;
  clock.started = T0;
  clock.reduce_motion = true;
  clock.has_wizard = true;
  for (double t : {0.0, 0.6, 3.5, 5.99}) {
    const IntroTick tick = intro_step(clock, KeyStates{}, at(t));
    EXPECT_FALSE(tick.done || tick.dim || tick.wizard) << t;
  }
  EXPECT_TRUE(intro_step(clock, KeyStates{}, at(6.0)).done);
}

TEST(IntroLines, StartLine) {
  EXPECT_EQ(intro_start_line(false, false, 1), "intro: start reduce_motion=false sound=false dims=1");
  EXPECT_EQ(intro_start_line(true, true, 0), "intro: start reduce_motion=true sound=true dims=0");
}

// Reads four bytes, lowest first: 44 AC 00 00 in hex gives 0xAC44, which is 44100. The top byte is
// made unsigned before the shift because it would otherwise be promoted to a signed int, and 0x80
// or more would reach the sign bit. The caller must make sure that at + 3 is inside the vector.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(IntroWav, TheCommittedSoundIsWhatTheGeneratorWritesNow) {
  std::ifstream in(KORVEL_TEST_DATA "/../../assets/intro.wav", std::ios::binary);
  ASSERT_TRUE(in);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Must stop the test on a wrong size, since the reads below use fixed offsets without checking
  // them.
  ASSERT_EQ(committed.size(), INTRO_WAV_BYTES);
  EXPECT_EQ(std::string(committed.begin(), committed.begin() + 4), "RIFF");
  // The RIFF size field leaves out the 4-byte tag and the field itself, hence the 8.
  EXPECT_EQ(le32(committed, 4), INTRO_WAV_BYTES - 8);
  EXPECT_EQ(std::string(committed.begin() + 8, committed.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(committed, 16), 16u);
  EXPECT_EQ(le16(committed, 20), 1);       // PCM
  EXPECT_EQ(le16(committed, 22), 2);       // channels
  EXPECT_EQ(le32(committed, 24), 44100u);  // rate
  // Two channels of 16 bits make 4 bytes a frame, so 5.5 s take 44100 * 4 * 5.5 = 970200 bytes,
  // the data size checked below.
  EXPECT_EQ(le32(committed, 28), 44100u * 4);
  EXPECT_EQ(le16(committed, 32), 4);
  EXPECT_EQ(le16(committed, 34), 16);
  EXPECT_EQ(std::string(committed.begin() + 36, committed.begin() + 40), "data");
  EXPECT_EQ(le32(committed, 40), 970200u);  // 5.5 s
  // Ends in silence, so stopping it at the end clicks nowhere.
  EXPECT_EQ(le32(committed, INTRO_WAV_BYTES - 4), 0u);
  EXPECT_TRUE(committed == tools::intro_wav()) << "run intro_wav assets/intro.wav";
}

TEST(FirstRunPlan, IntroOnceThenTheWizardUntilClosed) {
  using S = std::optional<std::string>;
  const std::string not_welcomed = "wizard: bad value \"{}\" for welcomed, using none (the wizard opens)";
  // These patterns are strings built at run time, so they need fmt::runtime below; fmt checks
  // ordinary format strings at compile time.
  const std::string no_intro_yet = "intro: bad value \"{}\" for intro, using none (the intro plays)";
  struct Case {
    S welcomed, intro;
    bool exit_after, no_intro;
    FirstRun plan;
    std::vector<std::string> logged;  // a value other than the "1" start-up writes, where it counts
  } cases[] = {
      {{}, {}, false, false, FirstRun::IntroAndWizard, {}},
      {{}, S("0"), false, false, FirstRun::IntroAndWizard, {fmt::format(fmt::runtime(no_intro_yet), "0")}},
      {{}, S("1"), false, false, FirstRun::WizardOnly, {}},
      {{}, {}, false, true, FirstRun::WizardOnly, {}},
      {S("1"), {}, false, false, FirstRun::Nothing, {}},
      {S("1"), S("1"), false, true, FirstRun::Nothing, {}},
      {S(" 1"), S("1"), false, false, FirstRun::WizardOnly, {fmt::format(fmt::runtime(not_welcomed), " 1")}},
      {{}, {}, true, false, FirstRun::Nothing, {}},
      {S("yes"), S("yes"), false, false, FirstRun::IntroAndWizard,
       {fmt::format(fmt::runtime(not_welcomed), "yes"), fmt::format(fmt::runtime(no_intro_yet), "yes")}},
      // The intro's value does not count with --no-intro, nor either with --exit-after.
      {S("0"), S("yes"), false, true, FirstRun::WizardOnly, {fmt::format(fmt::runtime(not_welcomed), "0")}},
      {S("0"), S("yes"), true, false, FirstRun::Nothing, {}},
  };
  for (const Case& c : cases) {
    // A new data directory for each row, so that the log compared below holds that row's lines and
    // none from earlier rows.
    const test::ScopedDataDir dir;
    // Only exactly "1" counts as set: " 1" with its blank still opens the wizard and is logged.
    // When both values are bad, the line for welcomed comes before the one for intro.
    EXPECT_EQ(first_run_plan(c.welcomed, c.intro, c.exit_after, c.no_intro), c.plan)
        << c.welcomed.value_or("-") << " " << c.intro.value_or("-") << " " << c.exit_after << c.no_intro;
    EXPECT_EQ(test::log_texts(), c.logged) << c.welcomed.value_or("-") << " " << c.intro.value_or("-");
  }
}

TEST(FirstRunPlan, NotWhileSettingsTxtCannotBeRead) {
  // The wizard's closing could not be stored either, so it came back at every start.
  SettingsText held;
  held.state = SettingsState::Unreadable;
  EXPECT_EQ(first_run_plan(held, false, false), FirstRun::NotNow);
  // The exit_after flag outranks the unreadable file: the plan is Nothing, not NotNow.
  EXPECT_EQ(first_run_plan(held, true, false), FirstRun::Nothing);
  EXPECT_EQ(first_run_plan(SettingsText{}, false, false), FirstRun::IntroAndWizard);
  // The carriage return must not become part of the value, or "1\r" would fail the exact match and
  // the wizard would open again.
  EXPECT_EQ(first_run_plan(settings_text_of("welcomed=1\r"), false, false), FirstRun::Nothing);
  EXPECT_EQ(first_run_plan(settings_text_of("intro=1\n"), false, false), FirstRun::WizardOnly);
}

}  // namespace
}  // namespace korvel
