// korvel.exe's tray menu opens the settings window: one window, brought to the front again by
// a second request, closed with its close box.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// Each wait ends once korvel.exe did what it awaits: seconds for a new Wine process on a slow
// machine busy on every core. The bound only fails what never comes.
constexpr auto BOUND = std::chrono::seconds(60);

// "Settings…": above the separator and Quit.
const std::vector<WORD> SETTINGS_KEYS = {VK_UP, VK_UP, VK_RETURN};

TEST(SettingsFromTheTray, OneWindowBroughtToTheFront) {
  test::ScopedDataDir dir;
  test::TrayApp app;
  ASSERT_TRUE(test::start_with_tray(app, L"--cpu --exit-after 60", BOUND));
  const DWORD pid = app.pid;
  ASSERT_TRUE(test::choose_from_tray_menu(app, SETTINGS_KEYS, BOUND));
  ASSERT_TRUE(test::wait_for("the settings window", [&] { return test::process_window(pid, L"KorvelSettings") != nullptr; },
                             BOUND));
  const HWND window = test::process_window(pid, L"KorvelSettings");
  ASSERT_TRUE(test::wait_for("the opening's log line", [] { return test::has_log_line("settings: opened on snow"); }, BOUND));
  // A second request brings the same window back from the task bar.
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(test::choose_from_tray_menu(app, SETTINGS_KEYS, BOUND));
  ASSERT_TRUE(test::wait_for("the window restored", [&] { return !IsIconic(window); }, BOUND));
  EXPECT_EQ(test::process_windows(pid, L"KorvelSettings"), std::vector<HWND>{window});
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(test::wait_for("the window to close", [&] {
    return test::process_windows(pid, L"KorvelSettings").empty() && test::has_log_line("settings: closed");
  }, BOUND));
  PostMessageW(app.tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app.process, 20000), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvel
