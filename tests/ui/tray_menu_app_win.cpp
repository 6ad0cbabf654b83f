// korvel.exe itself, driven from its tray menu as a user would: the choices must be carried
// out and still be there after a restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

constexpr UINT WM_TRAY_ICON = WM_APP + 1;
constexpr auto BOUND = std::chrono::seconds(20);

std::filesystem::path korvel_exe() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(self).parent_path() / "korvel.exe";
}

// Asks before looking at the clock, so a condition that already holds succeeds at once. The steady
// clock keeps a change of the system time from stretching or cutting the wait.
template <class F>
bool wait_until(F&& done) {
  const auto until = std::chrono::steady_clock::now() + BOUND;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Owns the process and thread handles. A null hProcess means the start failed, and the destructor
// then has nothing to close.
struct Child {
  PROCESS_INFORMATION pi{};
  explicit Child(const std::wstring& args) {
    // CreateProcessW may write into the command line, so it needs a modifiable buffer; the quotes
    // keep a path with spaces in one piece.
    std::wstring line = L"\"" + korvel_exe().wstring() + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(korvel_exe().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      pi = {};
    }
  }
  ~Child() {
    if (pi.hProcess == nullptr) return;
    // A failed assertion leaves the test early, and without this the program would keep running
    // after it.
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // The exit code, or nothing when it did not end in time.
  std::optional<DWORD> wait() const {
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(BOUND.count() * 1000)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
};

void send_key(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

HWND visible_menu() {
  // #32768 is the window class of Windows popup menus. The search covers the whole desktop, so no
  // other program may have a menu open meanwhile.
  const HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu) ? menu : nullptr;
}

// Clicks the tray icon (its callback message) and picks an item with the keyboard.
void choose(HWND tray, const std::vector<WORD>& keys) {
  PostMessageW(tray, WM_TRAY_ICON, 1, WM_RBUTTONUP);
  ASSERT_TRUE(wait_until([] { return visible_menu() != nullptr; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (WORD k : keys) send_key(k);
  // Waiting for the menu to close keeps the next call from taking this one for its own. A failed
  // assertion here ends only this function, not the calling test.
  ASSERT_TRUE(wait_until([] { return visible_menu() == nullptr; }));
}

std::string last_settings_line() {
  std::string last;
  for (const std::string& line : test::log_texts()) {
    if (line.rfind("settings: Saved", 0) == 0) last = line;
  }
  return last;
}

TEST(TrayMenuApp, ChoicesFromTheMenuSurviveARestart) {
  if (!std::filesystem::exists(korvel_exe())) GTEST_SKIP() << "no korvel.exe beside the tests";
  test::ScopedDataDir dir;
  {
    Child app(L"--cpu --exit-after 60");
    ASSERT_NE(app.pi.hProcess, nullptr);
    HWND tray = nullptr;
    ASSERT_TRUE(wait_until([&] { return (tray = FindWindowW(L"KorvelTray", nullptr)) != nullptr; }));

    // Items are picked by position: the first Down lands on the first item and the first Up on the
    // last, so a change in the menu's order needs new key lists here.
    choose(tray, {VK_DOWN, VK_RETURN});  // Snowing: off
    // Waits for the value in the settings file, which shows the choice was saved before the next
    // one is made.
    ASSERT_TRUE(wait_until([] { return settings_get("snowing") == "0"; }));
    choose(tray, {VK_DOWN, VK_RETURN});  // Snowing: on again
    ASSERT_TRUE(wait_until([] { return settings_get("snowing") == "1"; }));
    choose(tray, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // Blizzard
    ASSERT_TRUE(wait_until([] { return settings_get("intensity") == "3"; }));
    choose(tray, {VK_DOWN, VK_RETURN});  // Snowing: off for the restart
    ASSERT_TRUE(wait_until([] { return settings_get("snowing") == "0"; }));
    choose(tray, {VK_UP, VK_UP, VK_UP, VK_RETURN});  // Clear all snow
    choose(tray, {VK_UP, VK_RETURN});                // Quit Korvel
    EXPECT_EQ(app.wait(), 0u);
  }
  Child again(L"--cpu --exit-after 1");
  EXPECT_EQ(again.wait(), 0u);
  // The second run has ended, so its line is the latest in the log. Snowing is off, yet intensity
  // 3 from the Blizzard choice must survive.
  EXPECT_EQ(last_settings_line(),
            "settings: Saved { snowing: false, intensity: 3, snow: 1, shy: WhileSharing, shy_snow: true }");
}

}  // namespace
}  // namespace korvel
