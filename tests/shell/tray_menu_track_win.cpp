#include "ui/tray_menu_win.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/news_dialog_win.h"
#include "ui/shell_state.h"
#include "ui/tray_menu.h"
#include "ui/ui_flags.h"
#include "update/update_notices.h"
#include "weather/weather_state.h"

namespace korvel {
namespace {

LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

HWND make_owner_window() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = plain_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KorvelTrayMenuTest";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"Korvel", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
}

// Plays the user: waits for the menu to show, then presses the keys.
std::thread user_presses(std::vector<WORD> keys) {
  return std::thread([keys] {
    // The outcome is checked by the caller; a menu that never shows fails there.
    (void)test::wait_for("this test's popup menu", [] { return test::process_popup_menu(GetCurrentProcessId()) != nullptr; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (WORD k : keys) test::send_key(k);
  });
}

void choose(HWND owner, UiServices& services, std::vector<WORD> keys) {
  std::thread user = user_presses(std::move(keys));
  tray_menu(owner, services);
  user.join();
}

// The whole road: the real menu tracked at the cursor, chosen with the keyboard. It lives with
// the other tests that press keys, so no two suites type into one desktop at once.
TEST(TrayMenuWin, ChoicesFromTheTrackedMenuAreCarriedOutAndSaved) {
  test::ScopedDataDir dir;
  WeatherHub weather;
  UpdateHub update;
  UiServices services{weather, update};
  SHY_MODE = ShyMode::WhileSharing;
  SHY_HIDE_SNOW = true;
  const HWND owner = make_owner_window();
  ASSERT_NE(owner, nullptr);
  UiFlags& flags = ui_flags();
  flags = UiFlags{};

  choose(owner, services, {VK_DOWN, VK_RETURN});  // Snowing
  EXPECT_FALSE(flags.snowing);
  EXPECT_EQ(settings_get("snowing"), "0");

  choose(owner, services, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // Heavy snow
  EXPECT_EQ(flags.intensity, AmountLevel::Heavy);
  EXPECT_EQ(settings_get("intensity"), "2");

  choose(owner, services, {VK_ESCAPE});  // dismissed: nothing changes
  EXPECT_EQ(flags.intensity, AmountLevel::Heavy);
  EXPECT_FALSE(flags.quit);

  choose(owner, services, {VK_UP, VK_RETURN});  // the last item: Quit
  EXPECT_TRUE(flags.quit);
  DestroyWindow(owner);
}

// The buttons the news dialog showed, by id.
struct DialogSeen {
  bool shown = false;
  bool open = false;
  bool close = false;
};

// Plays the user: picks the first menu entry (the news), waits for the dialog, notes its
// buttons and closes it.
std::thread user_reads_news(DialogSeen& seen) {
  return std::thread([&seen] {
    const DWORD pid = GetCurrentProcessId();
    if (!test::wait_for("this test's popup menu", [&] { return test::process_popup_menu(pid) != nullptr; })) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    test::send_key(VK_DOWN);
    test::send_key(VK_RETURN);
    // The dialog window exists before its buttons: it shows once they are all made.
    HWND dialog = nullptr;
    if (!test::wait_for("the news dialog shown with its buttons", [&] {
          dialog = test::process_window(pid, L"#32770");
          return dialog != nullptr && IsWindowVisible(dialog) &&
                 (GetDlgItem(dialog, NEWS_CLOSE_BUTTON) != nullptr || GetDlgItem(dialog, IDOK) != nullptr);
        })) {
      return;
    }
    seen.shown = true;
    seen.open = GetDlgItem(dialog, NEWS_OPEN_BUTTON) != nullptr;
    seen.close = GetDlgItem(dialog, NEWS_CLOSE_BUTTON) != nullptr;
    // The message box of a system without task dialogs has OK instead.
    const HWND button = seen.close ? GetDlgItem(dialog, NEWS_CLOSE_BUTTON) : GetDlgItem(dialog, IDOK);
    PostMessageW(button, BM_CLICK, 0, 0);
  });
}

TEST(TrayMenuWin, TheNewsEntryOpensTheDialogAndMarksTheItemSeen) {
  test::ScopedDataDir dir;
  WeatherHub weather;
  UpdateHub update;
  UiServices services{weather, update};
  const HWND owner = make_owner_window();
  ASSERT_NE(owner, nullptr);
  ui_flags() = UiFlags{};
  settings_set("news_seen", ",,old,");
  struct Case {
    const char* id;
    std::optional<std::string> link;
  };
  for (const Case& c : {Case{"n1", std::nullopt}, Case{"n2", "https://example.org/n2"}}) {
    SCOPED_TRACE(c.id);
    NewsItem item;
    item.id = c.id;
    item.text["en"] = {"Snow news", "Fresh snow on the way."};
    item.link = c.link;
    update.update_status.change([&](UpdateShared& s) {
      s = {};
      s.news = item;
    });
    update.update_status.take_refresh();
    DialogSeen seen;
    std::thread user = user_reads_news(seen);
    tray_menu(owner, services);
    user.join();
    ASSERT_TRUE(seen.shown);
    if (seen.close) {
      EXPECT_EQ(seen.open, c.link.has_value());
    }
    EXPECT_EQ(update.update_status.copy().news, std::nullopt);  // no longer offered
    EXPECT_TRUE(update.update_status.take_refresh());
    EXPECT_THAT(test::log_texts(), ::testing::Contains(std::string("news: seen ") + c.id));
  }
  EXPECT_EQ(settings_get("news_seen"), "old,n1,n2");
  DestroyWindow(owner);
}

TEST(TrayMenuWin, OpenUrlRefusesOtherSchemes) {
  test::ScopedDataDir dir;
  open_url("file:///C:/Windows/System32/calc.exe");
  EXPECT_EQ(test::log_texts(), std::vector<std::string>{"refused to open a link that is not https://"});
}

}  // namespace
}  // namespace korvel
