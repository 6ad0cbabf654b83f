// What the user sees of the self-update on Windows: the balloon's fields and the link a click
// on it opens.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/shell_state.h"
#include "update/update_notices.h"
#include "shell/notice_balloon_win.h"
#include "shell/tray_win.h"

namespace korvel {
namespace {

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
  WeatherHub weather;
  UpdateHub update;
  UiServices ui_services{weather, update};
  register_window_classes(GetModuleHandleW(nullptr));
  const HWND tray = create_tray_window(GetModuleHandleW(nullptr), ui_services);
  ASSERT_NE(tray, nullptr);
  NOTICE_WINDOW = 0;
  show_notice_balloon(update, {"dropped", "", "https://example.org/dropped"});
  EXPECT_EQ(update.notice_link.copy(), std::nullopt);  // no tray window yet: the notice is lost

  NOTICE_WINDOW = reinterpret_cast<std::uintptr_t>(tray);
  show_notice_balloon(update, {"first", "", "https://example.org/first"});
  // A link a balloon could never carry: it reaches the click, which refuses it, and nothing
  // is started.
  show_notice_balloon(update, {"second", "", "file:///C:/windows/system32/notepad.exe"});
  EXPECT_EQ(update.notice_link.copy(), "file:///C:/windows/system32/notepad.exe");
  SendMessageW(tray, WM_TRAY_ICON, TRAY_ICON_ID, NIN_BALLOONUSERCLICK);
  EXPECT_EQ(update.notice_link.copy(), std::nullopt);
  SendMessageW(tray, WM_TRAY_ICON, TRAY_ICON_ID, NIN_BALLOONUSERCLICK);
  const auto lines = test::log_texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "refused to open a link that is not https://"), 1);

  show_notice_balloon(update, {"third", "", std::nullopt});
  EXPECT_EQ(update.notice_link.copy(), std::nullopt);
  NOTICE_WINDOW = 0;
  DestroyWindow(tray);
}

}  // namespace
}  // namespace korvel
