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

constexpr UINT WM_TRAY_ICON = WM_APP + 1;
constexpr auto BOUND = std::chrono::seconds(20);

bool logged(const std::string& line) {
  const std::vector<std::string> lines = test::log_texts();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// "Settings…" from the tray menu, with the keyboard once Korvel's menu has the foreground.
void choose_settings(DWORD pid, HWND tray) {
  PostMessageW(tray, WM_TRAY_ICON, 1, WM_RBUTTONUP);
  ASSERT_TRUE(test::wait_for("Korvel's tray menu with Korvel in the foreground", [&] {
    return test::process_popup_menu(pid) != nullptr && test::window_process(GetForegroundWindow()) == pid;
  }, BOUND));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (WORD k : {VK_UP, VK_UP, VK_RETURN}) test::send_key(k);  // above the separator and Quit
  ASSERT_TRUE(test::wait_for("the tray menu to close", [&] { return test::process_popup_menu(pid) == nullptr; },
                             BOUND));
}

TEST(SettingsFromTheTray, OneWindowBroughtToTheFront) {
  test::ScopedDataDir dir;
  const UniqueHandle app = test::start_korvel(L"--cpu --exit-after 60");
  ASSERT_TRUE(app);
  struct Stop {
    HANDLE process;
    ~Stop() {
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    }
  } stop{app.get()};
  const DWORD pid = GetProcessId(app.get());
  HWND tray = nullptr;
  ASSERT_TRUE(test::wait_for("Korvel's tray window", [&] {
    const std::vector<HWND> trays = test::process_windows(pid, L"KorvelTray");
    tray = trays.empty() ? nullptr : trays.front();
    return tray != nullptr;
  }, BOUND));
  choose_settings(pid, tray);
  ASSERT_TRUE(test::wait_for("the settings window", [&] { return test::process_window(pid, L"KorvelSettings") != nullptr; },
                             BOUND));
  const HWND window = test::process_window(pid, L"KorvelSettings");
  ASSERT_TRUE(test::wait_for("the opening's log line", [] { return logged("settings: opened on snow"); }, BOUND));
  // A second request brings the same window back from the task bar.
  ShowWindow(window, SW_MINIMIZE);
  choose_settings(pid, tray);
  ASSERT_TRUE(test::wait_for("the window restored", [&] { return !IsIconic(window); }, BOUND));
  EXPECT_EQ(test::process_windows(pid, L"KorvelSettings"), std::vector<HWND>{window});
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(test::wait_for("the window to close", [&] {
    return test::process_windows(pid, L"KorvelSettings").empty() && logged("settings: closed");
  }, BOUND));
  PostMessageW(tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app, 20000), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvel
