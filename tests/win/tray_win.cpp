// The tray window's procedure and icon, in this process: messages are sent straight to it.
#include "win/tray_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/ui_flags.h"
#include "win/frame_driver.h"

namespace korvel {

// Holds a pointer, not the vector, so a test can still read the recorded modes after the frame has
// been moved into the driver.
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
  // Flags outlive a single test, so they are reset first. The message id must be set after that,
  // or the reset would wipe it.
  void SetUp() override {
    ui_flags() = UiFlags{};
    ui_flags().taskbar_created_msg = RegisterWindowMessageW(L"TaskbarCreated");
    register_window_classes(GetModuleHandleW(nullptr));
    tray_ = create_tray_window(GetModuleHandleW(nullptr));
    ASSERT_NE(tray_, nullptr);
  }
  // Resetting the driver keeps a counting frame, with its pointer to one test's local vector, from
  // reaching the next test.
  void TearDown() override {
    DestroyWindow(tray_);
    frame_driver() = FrameDriver{};
  }
  // The window belongs to this thread, so SendMessageW runs its procedure before returning. Flags
  // can be checked at once, without a message loop.
  LRESULT send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(tray_, msg, w, l); }
  // Length is only what the message claims; the buffer always holds four value bytes, so a short
  // length can be tried without shrinking it.
  LRESULT power(DWORD length, DWORD value, GUID guid = DISPLAY_STATE) {
    PowerSetting s{guid, length, value};
    return send(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&s));
  }
  HWND tray_ = nullptr;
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
  // DefWindowProcW would destroy the window on WM_CLOSE, so the procedure has to answer this
  // itself.
  EXPECT_EQ(send(WM_CLOSE), 0);
  EXPECT_TRUE(ui_flags().quit);
  EXPECT_TRUE(IsWindow(tray_));  // not destroyed: the shutdown frame does that

  send(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK);
  EXPECT_TRUE(ui_flags().session_locked);
  // Neither a lock nor an unlock, sent while the flag is true so that a wrongly cleared flag would
  // show.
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
  // Off again, because the next two messages carry 1 and would clear the flag if they were
  // accepted.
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
  // Adds no call, so three messages leave two entries.
  send(WM_TIMER, 7);  // not one of this window's timers
  EXPECT_EQ(calls, (std::vector<FrameMode>{FrameMode::Timer, FrameMode::Timer}));
}

TEST_F(TrayWindow, IconIsAddedToTheNotificationArea) {
  NOTIFYICONDATAW nid = tray_icon_data(tray_, draw_tray_icon());
  EXPECT_EQ(nid.cbSize, 976u);
  EXPECT_EQ(nid.hWnd, tray_);
  EXPECT_EQ(nid.uID, 1u);
  EXPECT_EQ(nid.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(nid.uCallbackMessage, static_cast<UINT>(WM_APP + 1));
  EXPECT_NE(nid.hIcon, nullptr);
  EXPECT_STREQ(nid.szTip, L"Korvel");
  EXPECT_EQ(nid.uVersion, 0u);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
  // The shell finds the icon by window and id, so the same struct removes it, while the window
  // still exists.
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
}

}  // namespace
}  // namespace korvel
