// What the user sees of the self-update on Windows: the balloon's fields, the link a click on
// it opens, and the news entry of the tray menu with its dialog.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/news_dialog_win.h"
#include "ui/shell_state.h"
#include "ui/tray_menu_win.h"
#include "ui/ui_flags.h"
#include "update/update_notices.h"
#include "weather/weather_state.h"
#include "win/notice_balloon_win.h"
#include "win/tray_win.h"

namespace korvel {
namespace {

using ::testing::Contains;

std::wstring wtext(const wchar_t* s) { return s; }

TEST(NoticeBalloon, CarriesTheFieldsTheShellReads) {
  const HWND tray = reinterpret_cast<HWND>(0x1234);
  const NOTIFYICONDATAW nid = notice_balloon_data(tray, {std::string(80, 'T'), "", std::nullopt});
  EXPECT_EQ(nid.cbSize, 976u);
  EXPECT_EQ(nid.hWnd, tray);
  EXPECT_EQ(nid.uID, 1u);
  EXPECT_EQ(nid.uFlags, 0x10u);
  EXPECT_EQ(nid.dwInfoFlags, 0x11u);
  EXPECT_EQ(wtext(nid.szInfoTitle), std::wstring(63, L'T'));
  EXPECT_EQ(wtext(nid.szInfo), L" ");
  EXPECT_EQ(nid.hIcon, nullptr);
  const NOTIFYICONDATAW full = notice_balloon_data(tray, {"Korvel 1.3.0 is ready", std::string(400, 'b'), std::nullopt});
  EXPECT_EQ(wtext(full.szInfoTitle), L"Korvel 1.3.0 is ready");
  EXPECT_EQ(wtext(full.szInfo), std::wstring(255, L'b'));
}

TEST(NoticeBalloon, AClickOpensTheLinkOfTheLastShownNoticeOnce) {
  test::ScopedDataDir dir;
  register_window_classes(GetModuleHandleW(nullptr));
  const HWND tray = create_tray_window(GetModuleHandleW(nullptr));
  ASSERT_NE(tray, nullptr);
  NOTICE_WINDOW = 0;
  NOTICE_LINK.replace(std::nullopt);
  show_notice_balloon({"dropped", "", "https://example.org/dropped"});
  EXPECT_EQ(NOTICE_LINK.copy(), std::nullopt);  // no tray window yet: the notice is lost

  NOTICE_WINDOW = reinterpret_cast<std::uintptr_t>(tray);
  show_notice_balloon({"first", "", "https://example.org/first"});
  // A link a balloon could never carry: it reaches the click, which refuses it, and nothing
  // is started.
  show_notice_balloon({"second", "", "file:///C:/windows/system32/notepad.exe"});
  EXPECT_EQ(NOTICE_LINK.copy(), "file:///C:/windows/system32/notepad.exe");
  SendMessageW(tray, WM_TRAY_ICON, TRAY_ICON_ID, NIN_BALLOONUSERCLICK);
  EXPECT_EQ(NOTICE_LINK.copy(), std::nullopt);
  SendMessageW(tray, WM_TRAY_ICON, TRAY_ICON_ID, NIN_BALLOONUSERCLICK);
  const auto lines = test::log_texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "refused to open a link that is not https://"), 1);

  show_notice_balloon({"third", "", std::nullopt});
  EXPECT_EQ(NOTICE_LINK.copy(), std::nullopt);
  NOTICE_WINDOW = 0;
  DestroyWindow(tray);
}

LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

HWND make_owner_window() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = plain_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KorvelNewsTest";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"Korvel", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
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
    HWND dialog = nullptr;
    if (!test::wait_for("the news dialog", [&] { return (dialog = test::process_window(pid, L"#32770")) != nullptr; })) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    seen.shown = true;
    seen.open = GetDlgItem(dialog, NEWS_OPEN_BUTTON) != nullptr;
    seen.close = GetDlgItem(dialog, NEWS_CLOSE_BUTTON) != nullptr;
    // The message box of a system without task dialogs has OK instead.
    const HWND button = seen.close ? GetDlgItem(dialog, NEWS_CLOSE_BUTTON) : GetDlgItem(dialog, IDOK);
    PostMessageW(button, BM_CLICK, 0, 0);
  });
}

TEST(NewsEntry, OpensTheDialogAndMarksTheItemSeen) {
  test::ScopedDataDir dir;
  WEATHER_ON = false;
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
    UPDATE_STATUS.change([&](UpdateShared& s) {
      s = {};
      s.news = item;
    });
    UPDATE_STATUS.take_refresh();
    DialogSeen seen;
    std::thread user = user_reads_news(seen);
    tray_menu(owner);
    user.join();
    ASSERT_TRUE(seen.shown);
    if (seen.close) EXPECT_EQ(seen.open, c.link.has_value());
    EXPECT_EQ(UPDATE_STATUS.copy().news, std::nullopt);  // no longer offered
    EXPECT_TRUE(UPDATE_STATUS.take_refresh());
    EXPECT_THAT(test::log_texts(), Contains(std::string("news: seen ") + c.id));
  }
  EXPECT_EQ(settings_get("news_seen"), "old,n1,n2");
  DestroyWindow(owner);
}

}  // namespace
}  // namespace korvel
