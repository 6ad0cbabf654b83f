// The real wizard window under Wine, driven in this process as the main loop drives it: the
// keys and clicks a user gives, settings.txt, the Run value as reg.exe reads it, the log
// lines, the controls' texts read back, and a picture of every step taken from the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/i18n.h"
#include "core/process.h"
#include "core/settings.h"
#include "core/text.h"
#include "support/desktop_win.h"
#include "support/icon_win.h"
#include "support/input_win.h"
#include "support/log_lines.h"
#include "support/messages_win.h"
#include "support/picture_dir.h"
#include "support/run_key_win.h"
#include "support/scoped_data_dir.h"
#include "support/screenshot_win.h"
#include "ui/autostart.h"
#include "ui/settings_layout.h"
#include "ui/wizard.h"
#include "ui/ui_services.h"
#include "ui/wizard_win.h"
#include "weather/weather_state.h"

namespace korvel {
namespace {

constexpr const wchar_t* CONSENT_KEY =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location";

using test::window_text;

HWND ctl(std::uint16_t id) { return GetDlgItem(*wizard_window(), id); }

std::string title() { return window_text(ctl(WIZARD_TITLE)); }

// A key pressed on the focused control, through the main loop's filter.
void press(WORD vk) {
  HWND target = GetFocus();
  if (target == nullptr) target = ctl(WIZARD_CONTINUE);
  MSG msg{target, WM_KEYDOWN, vk, 1, 0, {}};
  if (!wizard_filter_message(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  MSG up{target, WM_KEYUP, vk, 0xC0000001, 0, {}};
  if (!wizard_filter_message(up)) DispatchMessageW(&up);
  test::pump_messages(wizard_filter_message);
}

void click(std::uint16_t id) {
  SendMessageW(ctl(id), BM_CLICK, 0, 0);
  test::pump_messages(wizard_filter_message);
}

ProcessResult reg_query(const char* name) {
  return run_and_capture({system_program("reg"),
                          {"query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", name}, true},
                         std::chrono::seconds(60));
}

// The wizard as the screen shows it, into the picture folder.
void picture_of_step(const std::string& name) {
  const HWND window = *wizard_window();
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 10; ++i) {
    test::pump_messages(wizard_filter_message);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  RECT r{};
  GetWindowRect(window, &r);
  const test::Screenshot shot = test::take_screenshot();
  const int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
  const int w = std::min<int>(r.right, shot.width) - l, h = std::min<int>(r.bottom, shot.height) - t;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  std::vector<std::uint32_t> px;
  px.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = t; y < t + h; ++y) {
    for (int x = l; x < l + w; ++x) px.push_back(0xFF000000u | shot.px[static_cast<std::size_t>(y) * shot.width + x]);
  }
  // The header's sky shows on screen: the picture is painted, not the class brush alone.
  const std::uint32_t sky = shot.px[static_cast<std::size_t>(t + 40) * shot.width + (l + 20)];
  EXPECT_LT(sky & 0xFF0000u, 0xC00000u) << name << ": " << std::hex << sky;
  test::write_picture_if_asked(name, px, w, h);
}

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::delete_run_value(L"Korvel");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, CONSENT_KEY, L"Value");
  }
  void TearDown() override {
    if (const std::optional<HWND> w = wizard_window()) DestroyWindow(*w);
    test::pump_messages(wizard_filter_message);
  }
  void set_consent(const wchar_t* value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, CONSENT_KEY, L"Value", REG_SZ, value,
                    static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  }

  test::ScopedUserValue korvel_{test::RUN_KEY, L"Korvel"};
  test::ScopedUserValue consent_{CONSENT_KEY, L"Value"};
  test::ScopedDataDir dir_;
  WeatherHub weather_;
  UpdateHub update_;
  UiServices services_{weather_, update_};
};

TEST_F(WizardTest, FirstRunWalksEveryStepAndSavesTheChoices) {
  const WizardOpen opened = open_wizard(services_, 1, false, false);
  ASSERT_TRUE(opened.created);
  test::pump_messages(wizard_filter_message);
  EXPECT_TRUE(test::has_log_line("wizard: opened at step 1 of 5"));
  EXPECT_EQ(title(), tr("wiz.welcome.title"));
  EXPECT_EQ(window_text(ctl(WIZARD_DOTS)), "Step 1 of 5");
  EXPECT_FALSE(IsWindowVisible(ctl(WIZARD_NOT_NOW)));
  // The class carries the program icon for the caption and the taskbar.
  const auto class_icon = reinterpret_cast<HICON>(GetClassLongPtrW(*wizard_window(), GCLP_HICON));
  EXPECT_EQ(test::icon_size(class_icon).cx, GetSystemMetrics(SM_CXICON));
  picture_of_step("wizard_step1_welcome.png");

  // Escape does nothing where nothing is offered; Enter goes on.
  press(VK_ESCAPE);
  EXPECT_EQ(title(), tr("wiz.welcome.title"));
  EXPECT_FALSE(test::has_log_line("wizard: not now"));
  press(VK_RETURN);
  EXPECT_EQ(title(), tr("wiz.balls.title"));
  picture_of_step("wizard_step2_balls.png");

  click(WIZARD_CONTINUE);
  EXPECT_EQ(title(), tr("wiz.weather.title"));
  EXPECT_EQ(window_text(ctl(WIZARD_NOTE)), tr("wiz.weather.without"));
  EXPECT_TRUE(IsWindowVisible(ctl(WIZARD_NOT_NOW)));
  picture_of_step("wizard_step3_weather.png");
  click(WIZARD_CONTINUE);
  EXPECT_TRUE(test::has_log_line("wizard: Auto on"));
  EXPECT_TRUE(weather_.choice.auto_on);
  EXPECT_EQ(settings_get("auto"), "1");

  EXPECT_EQ(title(), tr("win.autostart"));
  picture_of_step("wizard_step4_login.png");
  click(WIZARD_CONTINUE);
  EXPECT_TRUE(test::has_log_line("wizard: start with Windows on"));
  const ProcessResult on = reg_query("Korvel");
  ASSERT_TRUE(on.exited()) << on.error;
  EXPECT_EQ(on.exit_code, 0u) << on.out;
  EXPECT_NE(on.out.find("REG_SZ"), std::string::npos) << on.out;

  EXPECT_EQ(title(), tr("wiz.done.title"));
  EXPECT_EQ(window_text(ctl(WIZARD_CONTINUE)), tr("wiz.done.button"));
  picture_of_step("wizard_step5_done.png");
  EXPECT_EQ(settings_get("welcomed"), std::nullopt);
  click(WIZARD_CONTINUE);
  EXPECT_FALSE(wizard_window().has_value());
  EXPECT_EQ(settings_get("welcomed"), "1");
  EXPECT_TRUE(test::has_log_line("wizard: closed, welcomed=1"));

  // Switched off again (the settings window's box), the value goes.
  set_autostart(false);
  const ProcessResult off = reg_query("Korvel");
  ASSERT_TRUE(off.exited()) << off.error;
  EXPECT_NE(off.exit_code, 0u) << off.out;
}

TEST_F(WizardTest, StartingWithWindowsAlreadyLeavesTheLoginStepOut) {
  set_autostart(true);
  ASSERT_TRUE(autostart_enabled());
  ASSERT_TRUE(open_wizard(services_, 3, false, false).created);
  test::pump_messages(wizard_filter_message);
  EXPECT_TRUE(test::has_log_line("wizard: opened at step 3 of 4"));
  RECT dots{};
  GetWindowRect(ctl(WIZARD_DOTS), &dots);
  EXPECT_EQ(dots.right - dots.left, scale_px(18 * 4, GetDpiForWindow(*wizard_window())));
  // Not now on Weather skips straight to Done.
  press(VK_ESCAPE);
  EXPECT_TRUE(test::has_log_line("wizard: not now"));
  EXPECT_EQ(title(), tr("wiz.done.title"));
  EXPECT_FALSE(weather_.choice.auto_on);
}

TEST_F(WizardTest, PreviewShowsEveryStepAndChangesNothing) {
  set_autostart(true);
  ASSERT_TRUE(open_wizard(services_, 9, true, false).created);
  test::pump_messages(wizard_filter_message);
  EXPECT_TRUE(test::has_log_line("wizard: opened at step 5 of 5 (preview)"));
  // An open wizard is returned again.
  const WizardOpen again = open_wizard(services_, 1, true, false);
  EXPECT_EQ(again.window, *wizard_window());
  EXPECT_EQ(title(), tr("wiz.done.title"));
  SendMessageW(*wizard_window(), WM_CLOSE, 0, 0);
  test::pump_messages(wizard_filter_message);
  EXPECT_FALSE(wizard_window().has_value());
  EXPECT_EQ(settings_get("welcomed"), std::nullopt);
  EXPECT_FALSE(test::has_log_line("wizard: closed, welcomed=1"));

  ASSERT_TRUE(open_wizard(services_, 3, true, false).created);
  test::pump_messages(wizard_filter_message);
  click(WIZARD_CONTINUE);
  EXPECT_TRUE(test::has_log_line("wizard: (preview) would turn Auto on"));
  click(WIZARD_CONTINUE);
  EXPECT_TRUE(test::has_log_line("wizard: (preview) would start with Windows"));
  EXPECT_FALSE(weather_.choice.auto_on);
  EXPECT_EQ(settings_get("auto"), std::nullopt);
}

TEST_F(WizardTest, LocationDeniedChangesTheNoteAndOpensTheSettings) {
  set_consent(L" DENY ");
  ASSERT_TRUE(open_wizard(services_, 3, false, false).created);
  test::pump_messages(wizard_filter_message);
  EXPECT_EQ(window_text(ctl(WIZARD_NOTE)), tr("win.wiz.weather.location_off"));
  picture_of_step("wizard_step3_location_off.png");
  // This system has no location settings page (ShellExecuteW answers 31): said as it is.
  click(WIZARD_CONTINUE);
  EXPECT_TRUE(test::has_log_line("wizard: Auto on, can't open location settings: 31")) << test::log_texts().back();

  DestroyWindow(*wizard_window());
  test::pump_messages(wizard_filter_message);
  services_.open_location_settings = [] { return std::intptr_t{42}; };
  ASSERT_TRUE(open_wizard(services_, 3, false, false).created);
  test::pump_messages(wizard_filter_message);
  click(WIZARD_CONTINUE);
  EXPECT_TRUE(test::has_log_line("wizard: Auto on, opened location settings"));
}

TEST_F(WizardTest, AllowedOrUnreadableConsentKeepsTheUsualNote) {
  for (const std::wstring& value : {std::wstring(L"Allow"), std::wstring(70, L'D')}) {
    set_consent(value.c_str());
    ASSERT_TRUE(open_wizard(services_, 3, false, false).created);
    test::pump_messages(wizard_filter_message);
    EXPECT_EQ(window_text(ctl(WIZARD_NOTE)), tr("wiz.weather.without"));
    DestroyWindow(*wizard_window());
    test::pump_messages(wizard_filter_message);
  }
}

TEST_F(WizardTest, CloseBoxOnBallsIsWelcomedToo) {
  ASSERT_TRUE(open_wizard(services_, 2, false, false).created);
  test::pump_messages(wizard_filter_message);
  SendMessageW(*wizard_window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  test::pump_messages(wizard_filter_message);
  EXPECT_FALSE(wizard_window().has_value());
  EXPECT_EQ(settings_get("welcomed"), "1");
  EXPECT_TRUE(test::has_log_line("wizard: closed, welcomed=1"));
}

// The wizard's fonts are its own: a new layout (a DPI change) frees those it replaces, and the
// last go with the window.
TEST_F(WizardTest, ItsFontsAreFreedOnceReplacedOrClosed) {
  const auto fonts = [] {
    std::vector<HGDIOBJ> out;
    for (const std::uint16_t id : {WIZARD_TITLE, WIZARD_BODY, WIZARD_NOTE, WIZARD_CONTINUE}) {
      out.push_back(reinterpret_cast<HGDIOBJ>(SendMessageW(ctl(id), WM_GETFONT, 0, 0)));
    }
    return out;
  };
  const auto expect_alive = [](const std::vector<HGDIOBJ>& held, bool alive, const char* when) {
    for (std::size_t i = 0; i < held.size(); ++i) {
      EXPECT_EQ(GetObjectType(held[i]) == OBJ_FONT, alive) << when << ", control " << i;
    }
  };
  ASSERT_TRUE(open_wizard(services_, 0, false, false).created);
  test::pump_messages(wizard_filter_message);
  const std::vector<HGDIOBJ> first = fonts();
  expect_alive(first, true, "open");
  RECT r{};
  GetWindowRect(*wizard_window(), &r);
  SendMessageW(*wizard_window(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&r));
  test::pump_messages(wizard_filter_message);
  const std::vector<HGDIOBJ> second = fonts();
  expect_alive(second, true, "laid out again");
  expect_alive(first, false, "replaced");
  SendMessageW(*wizard_window(), WM_CLOSE, 0, 0);
  test::pump_messages(wizard_filter_message);
  ASSERT_FALSE(wizard_window().has_value());
  expect_alive(second, false, "closed");
}

// Enter and Space press the focused button: "Not now" reached with Tab declines, on both
// steps that offer something; Continue, the default, is pressed where the focus is on it.
TEST_F(WizardTest, EnterAndSpacePressTheFocusedButton) {
  ASSERT_TRUE(open_wizard(services_, 3, false, false).created);
  test::pump_messages(wizard_filter_message);
  EXPECT_EQ(GetFocus(), ctl(WIZARD_CONTINUE));
  press(VK_TAB);
  ASSERT_EQ(GetFocus(), ctl(WIZARD_NOT_NOW));
  picture_of_step("wizard_step3_not_now_focused.png");
  press(VK_RETURN);
  EXPECT_TRUE(test::has_log_line("wizard: not now"));
  EXPECT_FALSE(test::has_log_line("wizard: Auto on"));
  EXPECT_FALSE(weather_.choice.auto_on);
  EXPECT_EQ(settings_get("auto"), std::nullopt);

  EXPECT_EQ(title(), tr("win.autostart"));
  EXPECT_EQ(GetFocus(), ctl(WIZARD_CONTINUE));
  press(VK_TAB);
  ASSERT_EQ(GetFocus(), ctl(WIZARD_NOT_NOW));
  press(VK_SPACE);
  EXPECT_FALSE(test::has_log_line("wizard: start with Windows on"));
  EXPECT_FALSE(autostart_enabled());
  const ProcessResult none = reg_query("Korvel");
  ASSERT_TRUE(none.exited()) << none.error;
  EXPECT_NE(none.exit_code, 0u) << none.out;

  // Done: Tab goes round the one shown button, Space on Continue closes.
  EXPECT_EQ(title(), tr("wiz.done.title"));
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(WIZARD_CONTINUE));
  press(VK_SPACE);
  EXPECT_FALSE(wizard_window().has_value());
  EXPECT_EQ(settings_get("welcomed"), "1");
}

TEST_F(WizardTest, EnterOnAFocusedContinueStillAccepts) {
  ASSERT_TRUE(open_wizard(services_, 3, false, false).created);
  test::pump_messages(wizard_filter_message);
  press(VK_TAB);
  press(VK_TAB);  // round again onto Continue
  ASSERT_EQ(GetFocus(), ctl(WIZARD_CONTINUE));
  press(VK_RETURN);
  EXPECT_TRUE(test::has_log_line("wizard: Auto on"));
  EXPECT_TRUE(weather_.choice.auto_on);
}

TEST_F(WizardTest, FadeOpensTransparentAndCloseEndsTheIntro) {
  static std::vector<std::string> reasons;
  reasons.clear();
  services_.end_intro = [](std::string_view reason) { reasons.emplace_back(reason); };
  ASSERT_TRUE(open_wizard(services_, 1, false, true).created);
  test::pump_messages(wizard_filter_message);
  const HWND window = *wizard_window();
  const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_NE(ex & WS_EX_LAYERED, 0);
  EXPECT_NE(ex & WS_EX_TOPMOST, 0);
  BYTE alpha = 255;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 0);
  SendMessageW(window, WM_CLOSE, 0, 0);
  test::pump_messages(wizard_filter_message);
  EXPECT_EQ(reasons, std::vector<std::string>{"wizard closed"});
}

void bring_to_front(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
  test::pump_messages(wizard_filter_message);
}

// The focused button is kept while the wizard is inactive: "Not now" focused at the weather
// step, a switch to another window and back, and Enter still declines.
TEST_F(WizardTest, TheFocusedButtonIsKeptWhileTheWizardIsInactive) {
  ASSERT_TRUE(open_wizard(services_, 3, false, false).created);
  const HWND wizard = *wizard_window();
  bring_to_front(wizard);
  SetFocus(ctl(WIZARD_CONTINUE));
  press(VK_TAB);
  ASSERT_EQ(GetFocus(), ctl(WIZARD_NOT_NOW));
  ASSERT_TRUE(test::switch_away_and_back(wizard));
  EXPECT_EQ(GetActiveWindow(), wizard);
  EXPECT_EQ(GetFocus(), ctl(WIZARD_NOT_NOW));
  press(VK_RETURN);
  EXPECT_TRUE(test::has_log_line("wizard: not now"));
  EXPECT_FALSE(test::has_log_line("wizard: Auto on"));
  EXPECT_FALSE(weather_.choice.auto_on);
  // The next step focuses Continue; away and back keeps that too.
  EXPECT_EQ(GetFocus(), ctl(WIZARD_CONTINUE));
  ASSERT_TRUE(test::switch_away_and_back(wizard));
  EXPECT_EQ(GetFocus(), ctl(WIZARD_CONTINUE));
}

// Every step walked by the keyboard alone: Tab round the buttons shown, a switch to another
// window and back, and on by Enter on Continue (Esc on the steps that offer something). The
// focus is always on a shown button, and the one the switch found is the one it gives back.
TEST_F(WizardTest, AKeyboardWalkOfEveryStepNeverLeavesTheFocusNowhere) {
  ASSERT_TRUE(open_wizard(services_, 1, false, false).created);
  const HWND wizard = *wizard_window();
  bring_to_front(wizard);
  const auto live_focus = [&] {
    const HWND f = GetFocus();
    return f != nullptr && IsChild(wizard, f) && IsWindowVisible(f) && IsWindowEnabled(f) ? f : nullptr;
  };
  std::vector<std::string> titles;
  while (wizard_window()) {
    titles.push_back(title());
    SCOPED_TRACE(titles.back());
    ASSERT_EQ(live_focus(), ctl(WIZARD_CONTINUE));
    const bool offers = IsWindowVisible(ctl(WIZARD_NOT_NOW)) != 0;
    for (const std::uint16_t next : {offers ? WIZARD_NOT_NOW : WIZARD_CONTINUE, WIZARD_CONTINUE}) {
      press(VK_TAB);
      ASSERT_EQ(live_focus(), ctl(next));
      ASSERT_TRUE(test::switch_away_and_back(wizard));
      ASSERT_EQ(GetFocus(), ctl(next)) << "after the switch";
    }
    press(offers ? VK_ESCAPE : VK_RETURN);
  }
  std::vector<std::string> want;
  for (const std::string_view k : {"wiz.welcome.title", "wiz.balls.title", "wiz.weather.title", "win.autostart",
                                   "wiz.done.title"}) {
    want.emplace_back(tr(k));
  }
  EXPECT_EQ(titles, want);
  EXPECT_EQ(settings_get("welcomed"), "1");
  EXPECT_FALSE(weather_.choice.auto_on);
  EXPECT_FALSE(autostart_enabled());
}

}  // namespace
}  // namespace korvel
