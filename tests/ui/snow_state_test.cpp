#include "ui/snow_state.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/shell_state.h"
#include "ui/ui_flags.h"

namespace korvel {
namespace {

TEST(SnowState, KeysAndDefaults) {
  const test::ScopedDataDir dir;
  EXPECT_EQ(debug_text(parse_saved_state("")),
            "Saved { snowing: true, intensity: 1, snow: 1, shy: WhileSharing, shy_snow: true }");
  const Saved s = parse_saved_state("snowing=0\nintensity=+3\nsnow=icy\nshy=hide\nshy_snow=0\n");
  EXPECT_EQ(debug_text(s), "Saved { snowing: false, intensity: 3, snow: 4, shy: HideNow, shy_snow: false }");
  // Anything but exactly "0" keeps a switch on; unknown values fall back.
  const Saved t = parse_saved_state("snowing=false\nintensity=4\nsnow=Icy\nshy=off\n");
  EXPECT_TRUE(t.snowing);
  EXPECT_EQ(t.intensity, AmountLevel::Medium);
  EXPECT_EQ(t.snow, SnowKind::Fresh);
  EXPECT_EQ(t.shy, ShyMode::Off);
  EXPECT_EQ(parse_saved_state("intensity=-1\nsnow=dry_powder").intensity, AmountLevel::Medium);
  EXPECT_EQ(parse_saved_state("intensity=-1\nsnow=dry_powder").snow, SnowKind::DryPowder);
  // Each value that falls back says so; the values the writer writes say nothing.
  EXPECT_EQ(test::log_texts(), (std::vector<std::string>{
                                   "settings: bad value \"false\" for snowing, using 1",
                                   "settings: bad value \"4\" for intensity, using 1",
                                   "settings: bad value \"Icy\" for snow, using fresh",
                                   "settings: bad value \"-1\" for intensity, using 1",
                                   "settings: bad value \"-1\" for intensity, using 1",
                               }));
  (void)parse_saved_state("snowing=1\nintensity=0\nsnow=fresh\nshy=share\nshy_snow=1\nshy=sometimes\n");
  (void)parse_saved_state("shy=sometimes\nshy_snow=yes\n");
  EXPECT_EQ(test::log_texts().size(), 7u);
  EXPECT_EQ(test::log_texts()[5], "settings: bad value \"yes\" for shy_snow, using 1");
  EXPECT_EQ(test::log_texts()[6], "settings: bad value \"sometimes\" for shy, using share");
}

// The file's state at start-up, the saved keys, the user's one choice and the file afterwards.
struct UnreadCase {
  const char* name;
  SettingsState state;  // as start-up read it: the file held by another program, or read
  const char* at_start;
  const char* later;  // settings.txt by the time the user chooses
  SnowKey chosen;
  const char* written;
};

TEST(SnowState, ASaveKeepsWhatTheProgramNeverRead) {
  // settings.txt held by another program at sign-in once started the run on the defaults, and
  // the first tray choice wrote them over the user's five keys.
  const char* saved = "lang=pl\nsnowing=0\nintensity=3\nsnow=icy\nshy=hide\nshy_snow=0\n";
  const UnreadCase cases[] = {
      {"held", SettingsState::Unreadable, "", saved, SnowKey::Intensity,
       "lang=pl\nsnowing=0\nintensity=0\nsnow=icy\nshy=hide\nshy_snow=0\n"},
      {"held, a key the file lacks", SettingsState::Unreadable, "", "lang=pl\nsnow=icy\n", SnowKey::Snowing,
       "lang=pl\nsnowing=0\nsnow=icy\n"},
      {"one line not UTF-8", SettingsState::Read, "snowing=0\nsnow=wet_st\xFCcky\n", "snowing=0\nsnow=wet_st\xFCcky\n",
       SnowKey::Intensity, "snowing=0\nintensity=0\nsnow=wet_st\xFCcky\nshy=share\nshy_snow=1\n"},
      {"read", SettingsState::Read, saved, saved, SnowKey::Intensity,
       "lang=pl\nsnowing=0\nintensity=0\nsnow=icy\nshy=hide\nshy_snow=0\n"},
  };
  for (const UnreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ScopedDataDir dir;
    test::write_all(settings_path(), c.at_start);
    SettingsText start = settings_load();
    if (c.state == SettingsState::Unreadable) {
      start = {};
      start.state = SettingsState::Unreadable;
    }
    const SavedRead read = read_saved_state(start);
    UiFlags flags;
    restore_snow_flags(read.saved, flags);
    flags.snow_keys_known = read.known;
    SHY_MODE = read.saved.shy;
    SHY_HIDE_SNOW = read.saved.shy_snow;
    test::write_all(settings_path(), c.later);
    // The user picks light snow or switches snowing off.
    if (c.chosen == SnowKey::Intensity) flags.intensity = AmountLevel::Light;
    if (c.chosen == SnowKey::Snowing) flags.snowing = false;
    ASSERT_TRUE(save_snow_state(flags, c.chosen));
    EXPECT_EQ(test::read_all(settings_path()), c.written);
  }
  SHY_MODE = ShyMode::WhileSharing;
  SHY_HIDE_SNOW = true;
}

TEST(SnowState, WritingKeepsOtherKeysAndWritesOutOfRangeValuesSafely) {
  test::ScopedDataDir dir;
  test::write_all(settings_path(), "snow=icy\nlang=en\nshy=hide\ntree=1\n");
  Saved s;
  s.snowing = false;
  s.intensity = AmountLevel::Heavy;
  s.snow = static_cast<SnowKind>(9);
  s.shy = static_cast<ShyMode>(7);
  s.shy_snow = false;
  ASSERT_TRUE(write_snow_state(s));
  const std::string settings = test::read_all(settings_path());
  EXPECT_EQ(settings, "lang=en\ntree=1\nsnowing=0\nintensity=2\nsnow=icy\nshy=off\nshy_snow=0\n");
  const Saved back = parse_saved_state(settings);
  EXPECT_EQ(back.snow, SnowKind::Icy);
  EXPECT_EQ(back.shy, ShyMode::Off);
  EXPECT_FALSE(back.snowing);
  EXPECT_EQ(back.intensity, AmountLevel::Heavy);
}

// Start-up and the one-shot modes set the flags from the saved state; the shy keys are theirs.
TEST(SnowState, RestoredFlagsGiveTheSavedSwitchesBack) {
  const Saved saved = parse_saved_state("snowing=0\nintensity=3\nsnow=wet_sticky\nshy=off\nshy_snow=0\n");
  UiFlags flags;
  restore_snow_flags(saved, flags);
  EXPECT_FALSE(flags.snowing);
  EXPECT_EQ(flags.intensity, AmountLevel::Blizzard);
  EXPECT_EQ(flags.snow_kind, saved.snow);
  EXPECT_NE(saved.snow, UiFlags{}.snow_kind);
}

}  // namespace
}  // namespace korvel
