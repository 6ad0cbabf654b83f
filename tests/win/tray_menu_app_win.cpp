// korvel.exe itself, driven from its tray menu as a user would: the choices must be carried
// out and still be there after a restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

constexpr UINT WM_TRAY_ICON = WM_APP + 1;
constexpr auto BOUND = std::chrono::seconds(20);
constexpr DWORD BOUND_MS = 20000;

// Clicks the tray icon (its callback message) and picks an item with the keyboard. The keys
// go to the foreground thread, so they are sent only once this process's menu is up and this
// process holds the foreground.
void choose(DWORD pid, HWND tray, const std::vector<WORD>& keys) {
  PostMessageW(tray, WM_TRAY_ICON, 1, WM_RBUTTONUP);
  ASSERT_TRUE(test::wait_for("Korvel's tray menu to show with Korvel in the foreground", [&] {
    return test::process_popup_menu(pid) != nullptr && test::window_process(GetForegroundWindow()) == pid;
  }, BOUND));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (WORD k : keys) test::send_key(k);
  ASSERT_TRUE(test::wait_for("Korvel's tray menu to close after the keys", [&] {
    return test::process_popup_menu(pid) == nullptr;
  }, BOUND));
}

std::string last_settings_line() {
  std::string last;
  for (const std::string& line : test::log_texts()) {
    if (line.rfind("settings: Saved", 0) == 0) last = line;
  }
  return last;
}

TEST(TrayMenuApp, ChoicesFromTheMenuSurviveARestart) {
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())) << test::korvel_exe();
  test::ScopedDataDir dir;
  {
    const UniqueHandle app = test::start_korvel(L"--cpu --exit-after 60");
    ASSERT_TRUE(app);
    const test::EndIfRunning stop{app.get()};
    const DWORD pid = GetProcessId(app.get());
    HWND tray = nullptr;
    ASSERT_TRUE(test::wait_for("Korvel's tray window", [&] {
      return (tray = test::process_window(pid, L"KorvelTray")) != nullptr;
    }, BOUND));

    choose(pid, tray, {VK_DOWN, VK_RETURN});  // Snowing: off
    ASSERT_TRUE(test::wait_for("snowing=0 in settings.txt", [] { return settings_get("snowing") == "0"; }, BOUND));
    choose(pid, tray, {VK_DOWN, VK_RETURN});  // Snowing: on again
    ASSERT_TRUE(test::wait_for("snowing=1 in settings.txt", [] { return settings_get("snowing") == "1"; }, BOUND));
    choose(pid, tray, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // Blizzard
    ASSERT_TRUE(test::wait_for("intensity=3 in settings.txt", [] { return settings_get("intensity") == "3"; }, BOUND));
    choose(pid, tray, {VK_DOWN, VK_RETURN});  // Snowing: off for the restart
    ASSERT_TRUE(test::wait_for("snowing=0 in settings.txt", [] { return settings_get("snowing") == "0"; }, BOUND));
    choose(pid, tray, {VK_UP, VK_UP, VK_UP, VK_RETURN});  // Clear all snow
    choose(pid, tray, {VK_UP, VK_RETURN});                // Quit Korvel
    EXPECT_EQ(test::wait_exit(app, BOUND_MS), std::optional<DWORD>(0));
  }
  const UniqueHandle again = test::start_korvel(L"--cpu --exit-after 1");
  EXPECT_EQ(test::wait_exit(again, BOUND_MS), std::optional<DWORD>(0));
  EXPECT_EQ(last_settings_line(),
            "settings: Saved { snowing: false, intensity: 3, snow: 1, shy: WhileSharing, shy_snow: true }");
}

}  // namespace
}  // namespace korvel
