// korvel.exe --wallpaper= beside a running instance: it runs, ends with 0 and leaves the running
// instance alone; without the system's wallpaper object (Wine) it stores the choice, which the
// user's own wallpaper removes again, and never a name that is no built-in picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "core/handles_win.h"
#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

constexpr DWORD BOUND_MS = 40000;

TEST(WallpaperApp, TheOneShotRunsBesideTheRunningInstanceAndStoresOnlyTheChoice) {
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())) << test::korvel_exe();
  test::ScopedDataDir dir;
  // A user who has seen the intro and closed the wizard: no window of the first run shows.
  const std::string settings = "intro=1\nwelcomed=1\nlang=en\nmine.0=dev|C:\\a.jpg\n";
  test::write_all(dir.base() / "Korvel" / "settings.txt", settings);
  const UniqueHandle app = test::start_korvel(L"--cpu --ignore-away");
  ASSERT_TRUE(app);
  const test::EndIfRunning stop{app.get()};
  HWND tray = nullptr;
  ASSERT_TRUE(test::wait_for("Korvel's tray window", [&] {
    return (tray = test::process_window(GetProcessId(app.get()), L"KorvelTray")) != nullptr;
  }, 40s));

  struct Case {
    const wchar_t* args;
    const char* line;
    std::optional<std::string> stored;  // `wallpaper` afterwards
  };
  const Case cases[] = {
      {L"--wallpaper=old-town", "settings: wallpaper old-town failed: DesktopWallpaper: 0x80040154", "old-town"},
      {L"--wallpaper=mine", "settings: wallpaper mine failed: DesktopWallpaper: 0x80040154", std::nullopt},
      {L"--wallpaper=nosuch --settings-tab=tree", "settings: wallpaper nosuch failed: unknown photo", std::nullopt},
  };
  for (const Case& c : cases) {
    const UniqueHandle one = test::start_korvel(c.args);
    ASSERT_TRUE(one);
    EXPECT_EQ(test::wait_exit(one, BOUND_MS), std::optional<DWORD>(0));
    EXPECT_TRUE(test::has_log_line(c.line)) << c.line;
    EXPECT_EQ(settings_get("wallpaper"), c.stored) << c.line;
  }
  EXPECT_EQ(settings_read(), settings);
  EXPECT_FALSE(std::filesystem::exists(dir.base() / "Korvel" / "Wallpapers"));
  EXPECT_EQ(WaitForSingleObject(app.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  PostMessageW(tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app, BOUND_MS), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvel
