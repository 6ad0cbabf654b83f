#include "ui/snow_state.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/scoped_data_dir.h"
#include "ui/ui_flags.h"

namespace korvel {
namespace {

TEST(SnowState, KeysAndDefaults) {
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
