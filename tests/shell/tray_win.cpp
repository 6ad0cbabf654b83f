// The tray window's procedure and icon, in this process: messages are sent straight to it.
#include "shell/tray_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/handles_win.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/scoped_data_dir.h"
#include "ui/ui_flags.h"
#include "shell/frame_driver.h"
#include "shell/tray_icon.h"

namespace korvel {

struct CountingFrame {
  std::vector<FrameMode>* calls;
};
bool frame(CountingFrame& f, FrameMode mode) {
  f.calls->push_back(mode);
  return true;
}

namespace {

// A POWERBROADCAST_SETTING with room for one 32-bit value.
struct PowerSetting {
  GUID guid;
  DWORD length;
  DWORD value;
};
constexpr GUID DISPLAY_STATE = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

class TrayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_flags() = UiFlags{};
    ui_flags().taskbar_created_msg = RegisterWindowMessageW(L"TaskbarCreated");
    register_window_classes(GetModuleHandleW(nullptr));
    tray_ = create_tray_window(GetModuleHandleW(nullptr), ui_services_);
    ASSERT_NE(tray_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(tray_);
    frame_driver() = FrameDriver{};
  }
  LRESULT send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(tray_, msg, w, l); }
  LRESULT power(DWORD length, DWORD value, GUID guid = DISPLAY_STATE) {
    PowerSetting s{guid, length, value};
    return send(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&s));
  }
  HWND tray_ = nullptr;
  WeatherHub weather_;
  UpdateHub update_;
  UiServices ui_services_{weather_, update_};
};

TEST_F(TrayWindow, IsHiddenAndOfItsClass) {
  wchar_t name[64] = {};
  GetClassNameW(tray_, name, 64);
  EXPECT_STREQ(name, L"KorvelTray");
  EXPECT_FALSE(IsWindowVisible(tray_));
  GetWindowTextW(tray_, name, 64);
  EXPECT_STREQ(name, L"Korvel");
}

TEST_F(TrayWindow, MessagesBecomeFlags) {
  EXPECT_EQ(send(WM_CLOSE), 0);
  EXPECT_TRUE(ui_flags().quit);
  EXPECT_TRUE(IsWindow(tray_));  // not destroyed: the shutdown frame does that

  send(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK);
  EXPECT_TRUE(ui_flags().session_locked);
  send(WM_WTSSESSION_CHANGE, WTS_SESSION_REMOTE_CONTROL);
  EXPECT_TRUE(ui_flags().session_locked);
  send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
  EXPECT_FALSE(ui_flags().session_locked);

  send(WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  EXPECT_TRUE(ui_flags().displays_changed);
  send(ui_flags().taskbar_created_msg);
  EXPECT_TRUE(ui_flags().taskbar_recreated);
}

TEST_F(TrayWindow, DisplayStateOffOnlyAtZero) {
  EXPECT_EQ(power(4, 0), TRUE);
  EXPECT_TRUE(ui_flags().display_off);
  EXPECT_EQ(power(4, 2), TRUE);  // dimmed counts as on
  EXPECT_FALSE(ui_flags().display_off);
  power(4, 0);
  EXPECT_EQ(power(3, 1), TRUE);  // too short: unchanged, still answered
  EXPECT_TRUE(ui_flags().display_off);
  EXPECT_EQ(power(4, 1, GUID{}), TRUE);  // another setting
  EXPECT_TRUE(ui_flags().display_off);
}

TEST_F(TrayWindow, MenuTimersDriveTimerFrames) {
  std::vector<FrameMode> calls;
  frame_driver().frame = BoxedFrame(std::make_unique<CountingFrame>(CountingFrame{&calls}));
  send(WM_TIMER, TREE_MENU_TIMER);
  send(WM_TIMER, NEWS_DIALOG_TIMER);
  send(WM_TIMER, 7);  // not one of this window's timers
  EXPECT_EQ(calls, (std::vector<FrameMode>{FrameMode::Timer, FrameMode::Timer}));
}

// The colour words of an icon as 32-bit straight-alpha pixels, top row first; empty when the
// icon has no colour bitmap of that size.
std::vector<std::uint32_t> icon_pixels(HICON icon, int size) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  const UniqueGdiObject colour(info.hbmColor);
  const UniqueGdiObject mask(info.hbmMask);
  BITMAP bm{};
  if (info.hbmColor == nullptr || GetObjectW(info.hbmColor, sizeof bm, &bm) == 0 || bm.bmWidth != size ||
      bm.bmHeight != size) {
    return {};
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = size;
  bi.bmiHeader.biHeight = -size;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> px(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  const ScreenDc screen;
  if (GetDIBits(screen.get(), info.hbmColor, 0, static_cast<UINT>(size), px.data(), &bi, DIB_RGB_COLORS) != size) return {};
  return px;
}

// What the notification area shows is the drawn snowflake, with its alpha: not the system's
// fallback icon, not a premultiplied (darkened) copy.
TEST_F(TrayWindow, TheIconIsTheDrawnSnowflakeInStraightAlpha) {
  const HICON icon = draw_tray_icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon, LoadIconW(nullptr, IDI_APPLICATION));
  const std::vector<std::uint32_t> shown = icon_pixels(icon, TRAY_ICON_SIZE);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(TRAY_ICON_SIZE * TRAY_ICON_SIZE));
  const std::vector<std::uint32_t> drawn = tray_icon_pixels();
  std::size_t differing = 0, translucent = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    differing += shown[i] != unpremultiply(drawn[i]) ? 1 : 0;
    const std::uint32_t alpha = drawn[i] >> 24;
    translucent += alpha > 0 && alpha < 255 ? 1 : 0;
  }
  EXPECT_EQ(differing, 0u);
  // The comparison above means something only where straight and premultiplied differ.
  EXPECT_GT(translucent, 0u);
  DestroyIcon(icon);
}

// The icon data names this window, the message its procedure answers and a tip, and the shell
// accepts it (Wine's notification area host takes it too).
TEST_F(TrayWindow, IconDataReachesThisWindowAndTheShellTakesIt) {
  const HICON icon = draw_tray_icon();
  NOTIFYICONDATAW nid = tray_icon_data(tray_, icon);
  EXPECT_EQ(nid.cbSize, 976u);
  EXPECT_EQ(nid.hWnd, tray_);
  EXPECT_EQ(nid.hIcon, icon);
  EXPECT_EQ(nid.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP), static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  // A right click on the icon arrives as the callback message and opens this process's tray
  // menu; the user closes it again with Escape.
  test::ScopedDataDir dir;
  std::atomic<bool> menu_seen{false};
  std::thread user([&] {
    menu_seen = test::wait_for("the tray menu", [] { return test::process_popup_menu(GetCurrentProcessId()) != nullptr; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (menu_seen) test::send_key(VK_ESCAPE);
  });
  send(nid.uCallbackMessage, nid.uID, WM_RBUTTONUP);
  user.join();
  EXPECT_TRUE(menu_seen);
  EXPECT_STREQ(nid.szTip, L"Korvel");
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
  DestroyIcon(icon);
}

}  // namespace
}  // namespace korvel
