// The system's wallpaper object as this machine has it: under Wine it is not registered, so
// the change fails at its first step and stores nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "shell/wallpaper_win.h"

namespace korvel {
namespace {

// The choice is stored before it is applied and stays when the desktop refuses it; no picture
// file is written without the object.
TEST(WallpaperWin, WithoutTheWallpaperObjectTheChoiceStaysStored) {
  test::ScopedDataDir dir;
  settings_set("lang", "en");
  set_wallpaper("old-town");
  const std::vector<std::string> lines = test::log_texts();
  ASSERT_FALSE(lines.empty());
  if (lines.back() == "settings: wallpaper=old-town (1 monitors)") GTEST_SKIP() << "a desktop with the wallpaper object";
  EXPECT_EQ(lines.back(), "settings: wallpaper old-town failed: DesktopWallpaper: 0x80040154");
  EXPECT_EQ(settings_read(), "lang=en\nwallpaper=old-town\n");
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "Wallpapers"));
}

}  // namespace
}  // namespace korvel
