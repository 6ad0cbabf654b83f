// The real settings window under Wine, driven in this process as the main loop drives it: the
// messages a user's clicks and keys send, settings.txt byte for byte, the log lines, and the
// controls' texts and places read back from the window's own children.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "core/version.h"
#include "core/workers.h"
#include "settings_win/settings_harness_win.h"
#include "support/desktop_win.h"
#include "support/icon_win.h"
#include "support/input_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/settings_controls.h"
#include "ui/settings_state.h"
#include "ui/settings_window_win.h"
#include "ui/window_snapshot_win.h"
#include "support/picture_dir.h"
#include "support/run_key_win.h"
#include "tree/tree_config.h"
#include "weather/weather_state.h"
#include "shell/frame_driver.h"
#include "shell/wallpaper_win.h"
#include "ui/shell_state.h"

namespace korvel {
namespace {

using C = SettingsControl;

HWND ctl(HWND window, C id) { return GetDlgItem(window, id_of(id)); }

using test::client_rect_of;
using test::window_text;

// A key pressed in the window with Ctrl and Shift as given, through the main loop's filter.
// The modifier state is this thread's own, so windows of tests beside this one never see it.
void press(HWND target, WORD vk, bool ctrl = false, bool shift = false) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = ctrl ? 0x80 : 0;
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(keys);
  MSG msg{target, WM_KEYDOWN, vk, 1, 0, {}};
  if (!settings_filter_message(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  test::pump_settings_messages();
}

// What a click on a button sends: BN_CLICKED to the window, the box toggled first.
void click(HWND window, C id) {
  SendMessageW(ctl(window, id), BM_CLICK, 0, 0);
  test::pump_settings_messages();
}

// The wallpaper choices the window hands over, in order.
struct WallpapersSeen final : WallpaperChoices {
  std::vector<std::string> names;
  void choose(std::string_view name) override { names.emplace_back(name); }
};

// What choosing a list item sends.
void choose(HWND window, C id, int item, WORD code) {
  SendMessageW(ctl(window, id), CB_SETCURSEL, item, 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id_of(id), code), reinterpret_cast<LPARAM>(ctl(window, id)));
  test::pump_settings_messages();
}

class SettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SNOW_OVER_FULLSCREEN = false;
    SNOW_OVER_MAXIMIZED = false;
  }
  void TearDown() override {
    if (const auto w = settings_window()) DestroyWindow(w->window);
    test::pump_settings_messages();
  }
  HWND open(const std::string& settings) {
    test::write_all(settings_path(), settings);
    const std::optional<HWND> w = open_settings(POINT{0, 0}, ui_.services);
    EXPECT_TRUE(w.has_value());
    if (!w) return nullptr;
    ShowWindow(*w, SW_SHOWNOACTIVATE);
    test::pump_settings_messages();
    return *w;
  }
  // The window on the Snow page with Auto on for a city, the city box shown and focused.
  HWND open_on_city_row() {
    const HWND w = open("lang=en\nauto=1\nplace=city\n");
    if (w == nullptr) return nullptr;
    ui_.weather.choice.auto_on = true;
    ui_.weather.choice.place_is_city = true;
    settings_refresh();
    test::pump_settings_messages();
    SetFocus(ctl(w, C::City));
    test::pump_settings_messages();
    return w;
  }
  std::uint32_t page() const { return settings_window() ? settings_window()->session.page : ~0u; }
  test::ScopedDataDir dir_;
  test::SettingsTestServices ui_;
};

TEST_F(SettingsWindowTest, OpensOnTheSnowPageWithEveryControl) {
  const HWND w = open("lang=en\n");
  ASSERT_NE(w, nullptr);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 540);
  EXPECT_EQ(window_text(w), "Korvel Settings");
  for (const ControlSpec& spec : settings_controls()) EXPECT_NE(ctl(w, spec.id), nullptr) << id_of(spec.id);
  EXPECT_EQ(window_text(ctl(w, C::Snowing)), "Snowing");
  EXPECT_EQ(window_text(ctl(w, C::Clear)), "Clear");
  EXPECT_EQ(window_text(ctl(w, C::UpdateStatus)), fmt::format("Korvel {} is the latest version.", PROGRAM_VERSION));
  EXPECT_TRUE(IsWindowVisible(ctl(w, C::Snowing)));
  EXPECT_FALSE(IsWindowVisible(ctl(w, C::Where)));  // Auto is off
  EXPECT_FALSE(IsWindowVisible(ctl(w, C::Language)));
  EXPECT_FALSE(IsWindowVisible(ctl(w, C::TreeOn)));
  EXPECT_EQ(SendMessageW(ctl(w, C::Snowing), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(ctl(w, C::Medium), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(ctl(w, C::SnowType), CB_GETCURSEL, 0, 0), 1);
  const RECT snowing = client_rect_of(w, ctl(w, C::Snowing));
  EXPECT_EQ(snowing.left, 28);
  const RECT clear = client_rect_of(w, ctl(w, C::Clear));
  EXPECT_EQ(clear.right, 512);
  EXPECT_LE(clear.bottom, client.bottom);
  // Only one window: the class is registered once and a second opening is refused by nothing.
  EXPECT_EQ(settings_window()->window, w);
}

TEST_F(SettingsWindowTest, ClicksAreSavedByteForByte) {
  const HWND w = open("lang=en\nunknown=7\n");
  ASSERT_NE(w, nullptr);
  click(w, C::Fullscreen);
  click(w, C::Snowing);
  choose(w, C::SnowType, 3, CBN_SELCHANGE);
  click(w, C::Heavy);
  SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 1, 0);
  on_tab_changed(w);
  click(w, C::Updates);
  click(w, C::Reports);
  // The amount chosen after the snow went off turned it on again.
  EXPECT_EQ(test::read_all(settings_path()),
            "lang=en\nunknown=7\nfullscreen=snow\nauto=0\nplace=here\ncity=\ncity.found=\n"
            "snowing=1\nintensity=2\nsnow=wet_sticky\nshy=share\nshy_snow=1\nupdates=0\nreports=0\n");
  EXPECT_TRUE(SNOW_OVER_FULLSCREEN);
  EXPECT_TRUE(test::has_log_line("setting: snow over full-screen apps = true"));
  EXPECT_TRUE(test::has_log_line("settings: snowing=false"));
  EXPECT_TRUE(test::has_log_line("settings: snow=wet_sticky"));
  EXPECT_TRUE(test::has_log_line("settings: amount=heavy"));
  EXPECT_TRUE(test::has_log_line("settings: check for updates automatically=false"));
  // The reports box now differs from the choice at the first opening: its note shows.
  EXPECT_TRUE(IsWindowVisible(ctl(w, C::ReportsNote)));
  EXPECT_EQ(SendMessageW(ctl(w, C::Heavy), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(ctl(w, C::Medium), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(SettingsWindowTest, DamagedSettingsOpenWithTheDefaultsAndLoseNoKey) {
  const std::string damaged =
      "lang=en\n=broken\nwallpaper=mars\nupdates=maybe\nreports=off\nsnow=slush\nintensity=99\nnoequals\n";
  const HWND w = open(damaged);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessageW(ctl(w, C::Wallpaper), CB_GETCURSEL, 0, 0), 0);
  // An updates or reports value it does not understand may be a no: the program downloads
  // nothing and sends no report then, and the boxes say so.
  EXPECT_EQ(SendMessageW(ctl(w, C::Updates), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(ctl(w, C::Reports), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  click(w, C::Maximized);
  const std::string after = test::read_all(settings_path());
  EXPECT_EQ(after, damaged + "maximized=snow\n");
}

TEST_F(SettingsWindowTest, CtrlTabWalksThePagesAndEscCloses) {
  const HWND w = open("lang=en\n");
  ASSERT_NE(w, nullptr);
  SetFocus(ctl(w, C::Snowing));
  press(ctl(w, C::Snowing), VK_TAB, true);
  EXPECT_EQ(page(), 1u);
  EXPECT_TRUE(test::has_log_line("settings: tab=general"));
  EXPECT_TRUE(IsWindowVisible(ctl(w, C::Language)));
  EXPECT_FALSE(IsWindowVisible(ctl(w, C::Snowing)));
  // The focused box went away with its page: the focus is on the tab control.
  EXPECT_EQ(GetFocus(), ctl(w, C::Tab));
  press(ctl(w, C::Tab), VK_TAB, true);
  EXPECT_TRUE(test::has_log_line("settings: tab=tree"));
  press(ctl(w, C::Tab), VK_TAB, true);
  EXPECT_EQ(page(), 0u);
  EXPECT_TRUE(test::has_log_line("settings: tab=snow"));
  press(ctl(w, C::Tab), VK_TAB, true, true);
  EXPECT_EQ(page(), 2u);
  EXPECT_EQ(GetFocus(), ctl(w, C::Tab));
  // The window size does not change between pages.
  RECT client{};
  GetClientRect(w, &client);
  const LONG height = client.bottom;
  press(ctl(w, C::Tab), VK_TAB, true);
  GetClientRect(w, &client);
  EXPECT_EQ(client.bottom, height);
  press(ctl(w, C::Tab), VK_ESCAPE);
  EXPECT_FALSE(settings_window().has_value());
  EXPECT_FALSE(IsWindow(w));
  const std::vector<std::string> lines = test::log_texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "settings: closed"), 1);
  // Without a window the refresh and the filter do nothing.
  settings_refresh();
  MSG msg{nullptr, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(settings_filter_message(msg));
}

TEST_F(SettingsWindowTest, TheWindowReopensOnTheLastPage) {
  HWND w = open("lang=en\n");
  ASSERT_NE(w, nullptr);
  SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 2, 0);
  on_tab_changed(w);
  DestroyWindow(w);
  test::pump_settings_messages();
  w = open("lang=en\n");
  EXPECT_EQ(SendMessageW(ctl(w, C::Tab), TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(IsWindowVisible(ctl(w, C::TreeOn)));
}

// Counts what would make a control flicker or lose the focus.
int CHANGES = 0;
std::string CHANGE_LIST;
LRESULT CALLBACK count_changes(int code, WPARAM wparam, LPARAM lparam) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && m != nullptr) {
    switch (m->message) {
      case WM_SETTEXT: case BM_SETCHECK: case CB_SETCURSEL: case WM_ENABLE: case WM_WINDOWPOSCHANGING:
      case WM_SETFONT: case WM_SHOWWINDOW: case PBM_SETMARQUEE: case WM_SETFOCUS: case WM_KILLFOCUS:
        ++CHANGES;
        CHANGE_LIST += fmt::format(" 0x{:x} to {}", m->message, GetDlgCtrlID(m->hwnd));
        break;
      default:
        break;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(SettingsWindowTest, ARefreshThatChangesNothingSendsNothing) {
  const HWND w = open("lang=en\n");
  ASSERT_NE(w, nullptr);
  ui_.weather.choice.auto_on = true;
  ui_.weather.choice.place_is_city = true;
  settings_refresh();  // the city rows appear
  test::pump_settings_messages();
  EXPECT_TRUE(IsWindowVisible(ctl(w, C::City)));
  EXPECT_EQ(window_text(ctl(w, C::CityStatus)), "Type a city and press Find.");
  const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, count_changes, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  CHANGES = 0;
  settings_refresh();
  settings_refresh();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(CHANGES, 0) << "messages:" << CHANGE_LIST;
}

TEST_F(SettingsWindowTest, TheCityRowAndItsSearch) {
  const HWND w = open_on_city_row();
  ASSERT_NE(w, nullptr);
  SetWindowTextW(ctl(w, C::City), L"Lviv");
  test::pump_settings_messages();
  EXPECT_EQ(window_text(ctl(w, C::CityStatus)), "Type a city and press Find.");
  // Enter in the box finds the city: the search starts and the bar runs beside the status.
  press(ctl(w, C::City), VK_RETURN);
  EXPECT_EQ(ui_.weather.choice.city, "Lviv");
  EXPECT_TRUE(weather_view(ui_.weather).report.searching);
  EXPECT_TRUE(test::has_log_line("settings: weather city find"));
  EXPECT_EQ(window_text(ctl(w, C::CityStatus)), "Looking up Lviv\u2026");
  EXPECT_TRUE(IsWindowVisible(ctl(w, C::CityProgress)));
  EXPECT_FALSE(IsWindowEnabled(ctl(w, C::CityFind)));
  EXPECT_EQ(client_rect_of(w, ctl(w, C::CityStatus)).left, 28 + 44);
  EXPECT_NE(test::read_all(settings_path()).find("city=Lviv\n"), std::string::npos);
  // The search ends: the bar stops and the status moves back to the margin.
  take_weather_requests(ui_.weather);
  ui_.weather.report.searching = false;
  ui_.weather.report.city_status = CityStatus::NotFound;
  SetFocus(ctl(w, C::Snowing));
  settings_refresh();
  test::pump_settings_messages();
  EXPECT_FALSE(IsWindowVisible(ctl(w, C::CityProgress)));
  EXPECT_EQ(client_rect_of(w, ctl(w, C::CityStatus)).left, 28);
  EXPECT_TRUE(IsWindowEnabled(ctl(w, C::CityFind)));
}

// A frame that counts its calls.
struct CountingFrame {
  int* timer_frames;
};
bool frame(CountingFrame& f, FrameMode mode) {
  if (mode == FrameMode::Timer) ++*f.timer_frames;
  return true;
}

// The caption and the taskbar show the program icon at the sizes of the window's DPI, rebuilt
// when the window moves to a monitor of another DPI.
TEST_F(SettingsWindowTest, TheProgramIconsFollowTheWindowsDpi) {
  const HWND w = open("lang=en\n");
  ASSERT_NE(w, nullptr);
  auto icon = [&](WPARAM which) { return reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, which, 0)); };
  auto side = [&](WPARAM which) { return test::icon_size(icon(which)).cx; };
  const UINT dpi = GetDpiForWindow(w);
  EXPECT_EQ(side(ICON_BIG), GetSystemMetricsForDpi(SM_CXICON, dpi));
  EXPECT_EQ(side(ICON_SMALL), GetSystemMetricsForDpi(SM_CXSMICON, dpi));
  const std::vector<std::uint32_t> big = test::icon_over(icon(ICON_BIG), 0xFFFFFFu);
  ASSERT_FALSE(big.empty());
  const std::uint32_t centre = big[big.size() / 2 + static_cast<std::size_t>(side(ICON_BIG)) / 2];
  EXPECT_GT(centre & 0xFF, centre >> 16) << std::hex << centre;  // the light-blue snowflake

  RECT r{};
  GetWindowRect(w, &r);
  SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(side(ICON_BIG), GetSystemMetricsForDpi(SM_CXICON, 192));
  EXPECT_EQ(side(ICON_SMALL), GetSystemMetricsForDpi(SM_CXSMICON, 192));
  EXPECT_GT(side(ICON_SMALL), GetSystemMetricsForDpi(SM_CXSMICON, 96));
}

// The font and the icons are the window's own: those of a DPI go once the window holds the
// next DPI's, and the last go with the window, wherever it is closed from.
TEST_F(SettingsWindowTest, TheFontAndIconsOfEachDpiAreFreedOnceReplacedOrClosed) {
  struct Owned {
    HGDIOBJ font;
    HICON big;
    HICON small;
  };
  const auto owned = [](HWND w) {
    const auto icon = [&](WPARAM which) { return reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, which, 0)); };
    return Owned{reinterpret_cast<HGDIOBJ>(SendMessageW(ctl(w, C::Snowing), WM_GETFONT, 0, 0)), icon(ICON_BIG),
                 icon(ICON_SMALL)};
  };
  // A freed font is no GDI object any more; a destroyed icon gives no bitmaps.
  const auto expect_alive = [](const Owned& o, bool alive, const char* when) {
    EXPECT_EQ(GetObjectType(o.font) == OBJ_FONT, alive) << when;
    EXPECT_EQ(test::icon_size(o.big).cx > 0, alive) << when;
    EXPECT_EQ(test::icon_size(o.small).cx > 0, alive) << when;
  };
  for (const bool close_by_message : {false, true}) {
    SCOPED_TRACE(close_by_message ? "WM_CLOSE" : "DestroyWindow");
    const HWND w = open("lang=en\n");
    ASSERT_NE(w, nullptr);
    const Owned first = owned(w);
    ASSERT_NE(first.font, nullptr);
    expect_alive(first, true, "open");
    RECT r{};
    GetWindowRect(w, &r);
    SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&r));
    const Owned second = owned(w);
    EXPECT_NE(second.font, first.font);
    expect_alive(second, true, "after the DPI change");
    expect_alive(first, false, "the old DPI's after the change");
    if (close_by_message) {
      SendMessageW(w, WM_CLOSE, 0, 0);
    } else {
      DestroyWindow(w);
    }
    test::pump_settings_messages();
    ASSERT_FALSE(settings_window().has_value());
    expect_alive(second, false, "closed");
  }
}

TEST_F(SettingsWindowTest, FramesRunWhileTheWindowIsMovedOrAsked) {
  const HWND w = open("lang=en\n");
  ASSERT_NE(w, nullptr);
  int frames = 0;
  frame_driver().frame = BoxedFrame(std::make_unique<CountingFrame>(CountingFrame{&frames}));
  ui_.services.pump_frame = &pump_frame;
  // Windows sends these around its move loop; the loop's own messages reach the timer.
  SendMessageW(w, WM_ENTERSIZEMOVE, 0, 0);
  ASSERT_TRUE(test::wait_for("frames from timer 1", [&] {
    test::pump_settings_messages();
    return frames >= 3;
  }));
  SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);
  test::pump_settings_messages();
  const int after = frames;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < until) test::pump_settings_messages();
  EXPECT_EQ(frames, after);
  frame_driver().frame = BoxedFrame();
}

TEST_F(SettingsWindowTest, TheLanguageQuestionsPictureIsTakenAndAnsweredWithLater) {
  const HWND w = open("lang=en\n");
  ASSERT_NE(w, nullptr);
  const std::filesystem::path picture = dir_.base() / "prompt.png";
  EXPECT_FALSE(ask_restart_for_language(w, picture));
  EXPECT_TRUE(std::filesystem::exists(picture));
  const std::vector<std::string> lines = test::log_texts();
  const auto wrote = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("settings-shot: prompt wrote ", 0) == 0 && l.find(" lang=en blank=") != std::string::npos;
  });
  EXPECT_NE(wrote, lines.end());
  // A folder that does not exist: logged, and no cut file left.
  const std::filesystem::path nowhere = dir_.base() / "missing" / "prompt.png";
  EXPECT_FALSE(ask_restart_for_language(w, nowhere));
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  const std::vector<std::string> after = test::log_texts();
  EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const std::string& l) {
    return l.rfind("settings-shot: can't write ", 0) == 0;
  }));
  // The screenshot mode's form says whether the picture was written.
  const std::filesystem::path again = dir_.base() / "again.png";
  EXPECT_TRUE(save_restart_prompt_png(w, again));
  EXPECT_TRUE(std::filesystem::exists(again));
  EXPECT_FALSE(save_restart_prompt_png(w, nowhere));
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// Under Wine the system's wallpaper object is missing, so each change fails on the wallpaper
// thread. Stepping through the list with the arrows starts nothing; leaving it starts the one
// change, and the failed choice stays chosen and stored.
TEST_F(SettingsWindowTest, AFailedWallpaperChoiceStaysChosen) {
  const HWND w = open("lang=en\nwallpaper=old-town\n");
  ASSERT_NE(w, nullptr);
  SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 1, 0);
  on_tab_changed(w);
  const HWND list = ctl(w, C::Wallpaper);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 3);
  WallpaperQueue queue;  // outlives the thread
  Workers workers;
  ASSERT_EQ(workers.start("wallpaper", [&queue](const StopToken& stop) { wallpaper_thread(queue, stop); }),
            std::nullopt);
  ui_.services.wallpaper = &queue;
  // Taken back before the thread goes.
  struct Unhand {
    UiServices& services;
    ~Unhand() { services.wallpaper = nullptr; }
  } unhand{ui_.services};
  const auto failures = [] {
    const std::vector<std::string> lines = test::log_texts();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.starts_with("settings: wallpaper "); });
  };
  SetFocus(list);
  test::pump_settings_messages();
  for (int i = 0; i < 3; ++i) press(list, VK_DOWN);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 6);
  press(list, VK_TAB);
  ASSERT_TRUE(test::wait_for("the change's end", [&] { return failures() >= 1; }));
  if (!test::logged_line("settings: wallpaper=toy-village").empty()) GTEST_SKIP() << "a desktop with the wallpaper object";
  EXPECT_EQ(test::logged_line("settings: wallpaper "), "settings: wallpaper toy-village failed: DesktopWallpaper: 0x80040154");
  EXPECT_EQ(failures(), 1);
  // What the frame loop does about once a second: the choice stays.
  settings_refresh();
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 6);
  EXPECT_EQ(settings_get("wallpaper"), "toy-village");
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Keys as the user gives them: a press and a release of the focused control, each through the
// main loop's filter first.
void key(WORD vk) {
  HWND target = GetFocus();
  ASSERT_NE(target, nullptr);
  MSG down{target, WM_KEYDOWN, vk, 1, 0, {}};
  if (!settings_filter_message(down)) {
    TranslateMessage(&down);
    DispatchMessageW(&down);
  }
  test::pump_settings_messages();
  MSG up{GetFocus(), WM_KEYUP, vk, 0xC0000001, 0, {}};
  if (up.hwnd != nullptr && !settings_filter_message(up)) DispatchMessageW(&up);
  test::pump_settings_messages();
}

// The key with Shift held.
void shift_key(WORD vk) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  key(vk);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
}

void type_text(std::u16string_view text) {
  for (const char16_t c : text) {
    MSG msg{GetFocus(), WM_CHAR, c, 1, 0, {}};
    if (!settings_filter_message(msg)) DispatchMessageW(&msg);
    test::pump_settings_messages();
  }
}

// The window as the screen shows it (Wine's PrintWindow draws no child controls).
void picture_of(HWND w, const std::string& name) {
  SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  test::pump_settings_messages();
  const std::optional<Snapshot> shot = snapshot_window_on_screen(w);
  ASSERT_TRUE(shot);
  test::write_picture_if_asked(name, shot->pixels, static_cast<std::int32_t>(shot->width),
                               static_cast<std::int32_t>(shot->height));
}

bool has_tab_stop(HWND control) { return (GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP) != 0; }

std::ptrdiff_t count_lines(std::string_view prefix) {
  const std::vector<std::string> lines = test::log_texts();
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

// The language question, answered with Later at the first frame its timer runs, so that a
// question asked where none is due ends instead of waiting for a user.
int QUESTIONS = 0;
BOOL CALLBACK answer_later(HWND w, LPARAM) {
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
    ++QUESTIONS;
    PostMessageW(w, TDM_CLICK_BUTTON, 1001, 0);
    return FALSE;
  }
  return TRUE;
}
void later_pump() { EnumThreadWindows(GetCurrentThreadId(), answer_later, 0); }

class SettingsKeyboardTest : public SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    QUESTIONS = 0;
    ui_.services.pump_frame = later_pump;
    // The switches live in this thread's flags, which the tests before may have changed.
    ui_flags().snowing = true;
    ui_flags().intensity = AmountLevel::Medium;
    ui_flags().quit = false;
  }
  void TearDown() override {
    SettingsWindowTest::TearDown();
    ui_.services.pump_frame = nullptr;
  }
};

// One Tab stop per radio group, on its ticked button; the arrows move the tick inside the
// group and round it, and an amount chosen while the snow is off turns the snow on.
TEST_F(SettingsKeyboardTest, RadioGroupsHaveOneTabStopAndTheArrowsMoveInside) {
  const HWND w = open("lang=en\nintensity=1\n");
  ASSERT_NE(w, nullptr);
  for (const C id : {C::Light, C::Heavy, C::Blizzard, C::Auto}) EXPECT_FALSE(has_tab_stop(ctl(w, id))) << id_of(id);
  EXPECT_TRUE(has_tab_stop(ctl(w, C::Medium)));
  SetFocus(ctl(w, C::Snowing));
  key(VK_SPACE);  // the snow off
  EXPECT_TRUE(test::has_log_line("settings: snowing=false"));
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Medium));
  key(VK_DOWN);
  EXPECT_EQ(GetFocus(), ctl(w, C::Heavy));
  EXPECT_TRUE(test::has_log_line("settings: amount=heavy"));
  EXPECT_TRUE(test::has_log_line("settings: snowing=true"));
  EXPECT_EQ(SendMessageW(ctl(w, C::Snowing), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(settings_get("snowing"), "1");
  EXPECT_EQ(settings_get("intensity"), "2");
  EXPECT_TRUE(has_tab_stop(ctl(w, C::Heavy)));
  EXPECT_FALSE(has_tab_stop(ctl(w, C::Medium)));
  // Up twice to Light, then once more round to Auto: the label below ends the group.
  key(VK_UP);
  key(VK_UP);
  EXPECT_EQ(GetFocus(), ctl(w, C::Light));
  key(VK_UP);
  EXPECT_EQ(GetFocus(), ctl(w, C::Auto));
  EXPECT_TRUE(test::has_log_line("settings: amount=auto"));
  EXPECT_EQ(SendMessageW(ctl(w, C::Auto), BM_GETCHECK, 0, 0), BST_CHECKED);
  // Shift+Tab leaves the group in one step, Tab comes back onto the ticked button.
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::SnowType));
  shift_key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Auto));
  picture_of(w, "settings_keyboard_amount_auto.png");

  // The tree's size group the same way.
  SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 2, 0);
  on_tab_changed(w);
  int stops = 0;
  for (const C id : {C::Small, C::MediumSize, C::Large, C::CustomSize}) stops += has_tab_stop(ctl(w, id)) ? 1 : 0;
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(has_tab_stop(ctl(w, C::MediumSize)));
}

// Stepping through the closed language list with the arrows chooses nothing; leaving it or
// pressing Enter takes the choice it holds, once.
TEST_F(SettingsKeyboardTest, TheLanguageListCountsWhenLeftOrEntered) {
  const HWND w = open("lang=system\n");
  ASSERT_NE(w, nullptr);
  SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 1, 0);
  on_tab_changed(w);
  const HWND list = ctl(w, C::Language);
  SetFocus(list);
  test::pump_settings_messages();
  key(VK_DOWN);  // English
  key(VK_DOWN);  // Español
  key(VK_DOWN);  // Français
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 3);
  // The frame loop's refresh leaves the step where it is.
  settings_refresh();
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 3);
  key(VK_UP);
  key(VK_UP);  // English, which this program shows: nothing to ask
  EXPECT_EQ(count_lines("settings: language="), 0);
  EXPECT_EQ(QUESTIONS, 0);
  EXPECT_EQ(settings_get("lang"), "system");
  key(VK_TAB);
  EXPECT_NE(GetFocus(), list);
  EXPECT_EQ(count_lines("settings: language="), 1);
  EXPECT_TRUE(test::has_log_line("settings: language=en"));
  EXPECT_EQ(settings_get("lang"), "en");
  EXPECT_EQ(QUESTIONS, 0);

  // Back in the list: Polski with Enter asks once; Later keeps it stored for the next start.
  SetFocus(list);
  test::pump_settings_messages();
  for (int i = 0; i < 3; ++i) key(VK_DOWN);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(QUESTIONS, 0);
  key(VK_RETURN);
  EXPECT_EQ(QUESTIONS, 1);
  EXPECT_TRUE(test::has_log_line("settings: language=pl"));
  EXPECT_EQ(settings_get("lang"), "pl");
  // Leaving the list afterwards asks nothing again.
  SetFocus(ctl(w, C::Autostart));
  test::pump_settings_messages();
  EXPECT_EQ(QUESTIONS, 1);
  EXPECT_EQ(count_lines("settings: language="), 2);
  EXPECT_FALSE(ui_flags().quit);
}

// A city typed into the box is looked up when the focus leaves the box or the window closes,
// as Find does: it is never thrown away.
TEST_F(SettingsKeyboardTest, ATypedCityIsKeptWhenTheBoxIsLeftOrTheWindowCloses) {
  const HWND w = open_on_city_row();
  ASSERT_NE(w, nullptr);
  type_text(u"Lviv");
  EXPECT_EQ(ui_.weather.choice.city, "");
  EXPECT_EQ(window_text(ctl(w, C::CityStatus)), "Type a city and press Find.");
  key(VK_TAB);
  EXPECT_EQ(ui_.weather.choice.city, "Lviv");
  EXPECT_EQ(count_lines("settings: weather city find"), 1);
  EXPECT_EQ(window_text(ctl(w, C::City)), "Lviv");
  EXPECT_NE(test::read_all(settings_path()).find("city=Lviv\n"), std::string::npos);
  // Passing through the box without typing looks nothing up again.
  SetFocus(ctl(w, C::City));
  test::pump_settings_messages();
  key(VK_TAB);
  EXPECT_EQ(count_lines("settings: weather city find"), 1);

  // Typed, then the window closed with Esc.
  SetFocus(ctl(w, C::City));
  test::pump_settings_messages();
  SendMessageW(ctl(w, C::City), EM_SETSEL, 0, -1);
  type_text(u"Kyiv");
  key(VK_ESCAPE);
  EXPECT_FALSE(settings_window().has_value());
  EXPECT_EQ(ui_.weather.choice.city, "Kyiv");
  EXPECT_EQ(count_lines("settings: weather city find"), 2);
  EXPECT_NE(test::read_all(settings_path()).find("city=Kyiv\n"), std::string::npos);
}

void bring_to_front(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
  test::pump_settings_messages();
}

// The window in front with the focus on one of its controls, as a user's click leaves it.
void activate_with_focus(HWND window, HWND control) {
  bring_to_front(window);
  SetFocus(control);
  test::pump_settings_messages();
}

// The trees as a new run has them: read from settings.txt by their first user.
void forget_trees() {
  std::lock_guard lock(TREES.lock);
  TREES.config.reset();
}

using SettingsFocusTest = SettingsKeyboardTest;

// Leaving the box with a new city in it starts the search, whose refresh disables Find as the
// focus reaches it: the focus goes back into the box beside the running search, and Tab and
// Shift+Tab go on from there past the greyed button; Esc still closes.
TEST_F(SettingsFocusTest, TabOutOfATypedCityNeverLeavesTheFocusNowhere) {
  const HWND w = open_on_city_row();
  ASSERT_NE(w, nullptr);
  activate_with_focus(w, ctl(w, C::City));
  type_text(u"Lviv");
  key(VK_TAB);
  EXPECT_EQ(count_lines("settings: weather city find"), 1);
  EXPECT_FALSE(IsWindowEnabled(ctl(w, C::CityFind)));
  EXPECT_EQ(GetFocus(), ctl(w, C::City));
  picture_of(w, "settings_focus_city_search.png");
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Fullscreen));
  shift_key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::City));
  EXPECT_EQ(count_lines("settings: weather city find"), 1);
  key(VK_ESCAPE);
  EXPECT_FALSE(settings_window().has_value());
}

// Wherever a refresh disables or hides the focused control (the program changed under the
// window: a forecast came, Auto went off in the tray, the trees or their lights went off in
// the tree menu), the focus goes to the next control that can take it.
TEST_F(SettingsFocusTest, ARefreshThatDisablesOrHidesTheFocusedControlHandsTheFocusOn) {
  struct Case {
    const char* what;
    std::uint32_t page;
    C focused;
    void (*change)(test::SettingsTestServices&);
    C next;
  };
  const Case cases[] = {
      {"a forecast locks the snow type", 0, C::SnowType,
       [](test::SettingsTestServices& ui) { ui.weather.report.weather = WeatherNow{}; }, C::Where},
      {"Auto off hides the city box", 0, C::City,
       [](test::SettingsTestServices& ui) { ui.weather.choice.auto_on = false; }, C::Fullscreen},
      {"Auto off hides the location list", 0, C::Where,
       [](test::SettingsTestServices& ui) { ui.weather.choice.auto_on = false; }, C::Fullscreen},
      {"the lights off grey the pattern", 2, C::PatternList,
       [](test::SettingsTestServices&) {
         TreesGuard g;
         g.config().trees[g.config().order.back()].lights = Lights::Off;
       },
       C::OrnamentsList},
      {"the trees off grey the page", 2, C::Style,
       [](test::SettingsTestServices&) {
         TreesGuard g;
         for (TreeSpec& t : g.config().trees) t.on = false;
       },
       C::Tab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forget_trees();
    const HWND w = open("lang=en\ntree=1\nauto=1\nplace=city\n");
    ASSERT_NE(w, nullptr);
    ui_.weather.choice = WeatherChoice{};
    ui_.weather.report = WeatherReport{};
    ui_.weather.choice.auto_on = true;
    ui_.weather.choice.place_is_city = true;
    if (c.page != 0) {
      SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, c.page, 0);
      on_tab_changed(w);
    }
    settings_refresh();
    activate_with_focus(w, ctl(w, c.focused));
    ASSERT_EQ(GetFocus(), ctl(w, c.focused));
    c.change(ui_);
    settings_refresh();
    test::pump_settings_messages();
    EXPECT_FALSE(IsWindowVisible(ctl(w, c.focused)) && IsWindowEnabled(ctl(w, c.focused)));
    EXPECT_EQ(GetFocus(), ctl(w, c.next)) << GetDlgCtrlID(GetFocus());
    // Tab goes on from there.
    key(VK_TAB);
    EXPECT_NE(GetFocus(), nullptr);
    EXPECT_TRUE(IsChild(w, GetFocus()));
    DestroyWindow(w);
    test::pump_settings_messages();
  }
}

// The focused control is kept while the window is inactive and given back when it is activated
// again: after a switch to another window, after Later on the language question, and when the
// tray's "Settings…" brings the open window to the front.
TEST_F(SettingsFocusTest, TheFocusedControlIsKeptWhileTheWindowIsInactive) {
  const HWND w = open("lang=en\nauto=1\n");
  ASSERT_NE(w, nullptr);
  ui_.weather.choice.auto_on = true;
  settings_refresh();
  activate_with_focus(w, ctl(w, C::Fullscreen));
  ASSERT_TRUE(test::switch_away_and_back(w));
  EXPECT_EQ(GetFocus(), ctl(w, C::Fullscreen));
  // Tab and Shift+Tab go on from the kept control.
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Maximized));
  shift_key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Fullscreen));

  // A kept control that went meanwhile hands the focus to the next one.
  activate_with_focus(w, ctl(w, C::Where));
  const HWND other = test::open_other_window();
  bring_to_front(other);
  ui_.weather.choice.auto_on = false;
  settings_refresh();
  bring_to_front(w);
  DestroyWindow(other);
  test::pump_settings_messages();
  EXPECT_EQ(GetFocus(), ctl(w, C::Fullscreen));

  // The tray's "Settings…" while the window is open.
  activate_with_focus(w, ctl(w, C::Clear));
  const HWND away = test::open_other_window();
  bring_to_front(away);
  show_settings_window(ui_.services);
  test::pump_settings_messages();
  DestroyWindow(away);
  test::pump_settings_messages();
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), ctl(w, C::Clear));

  // Later on the language question: the focus is back on the language list.
  SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 1, 0);
  on_tab_changed(w);
  const HWND list = ctl(w, C::Language);
  activate_with_focus(w, list);
  key(VK_DOWN);
  key(VK_DOWN);  // from English to Français
  key(VK_RETURN);
  EXPECT_EQ(QUESTIONS, 1);
  test::pump_settings_messages();
  EXPECT_EQ(settings_get("lang"), "fr");
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), list);
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Autostart));
  EXPECT_EQ(QUESTIONS, 1);
  key(VK_ESCAPE);
  EXPECT_FALSE(settings_window().has_value());
}

// A tree resized by hand has the custom size, which only a drag chooses: Tab reaches the size
// group on its first button without choosing it, and the arrows then choose a preset.
TEST_F(SettingsFocusTest, TabReachesTheSizeGroupOfACustomSizeWithoutChangingIt) {
  forget_trees();
  const HWND w = open("lang=en\ntree=1\ntree_h=0.3\n");
  ASSERT_NE(w, nullptr);
  SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 2, 0);
  on_tab_changed(w);
  ASSERT_EQ(SendMessageW(ctl(w, C::CustomSize), BM_GETCHECK, 0, 0), BST_CHECKED);
  activate_with_focus(w, ctl(w, C::Style));
  const std::string before = test::read_all(settings_path());
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Small));
  EXPECT_EQ(SendMessageW(ctl(w, C::CustomSize), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(ctl(w, C::Small), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(count_lines("settings: tree "), 0);
  EXPECT_EQ(test::read_all(settings_path()), before);
  picture_of(w, "settings_focus_custom_size.png");
  // Tab leaves the group in one step and Shift+Tab comes back onto the same button.
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Place));
  shift_key(VK_TAB);
  EXPECT_EQ(GetFocus(), ctl(w, C::Small));
  EXPECT_EQ(count_lines("settings: tree "), 0);
  key(VK_DOWN);
  EXPECT_EQ(GetFocus(), ctl(w, C::MediumSize));
  EXPECT_EQ(settings_get("tree_h"), "0.26");
  EXPECT_EQ(count_lines("settings: tree "), 1);
  EXPECT_EQ(SendMessageW(ctl(w, C::CustomSize), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// Arrowing through the closed location and place lists chooses nothing; the choice counts when
// the list is left, Enter is pressed or the window closes, as for the language and wallpaper.
TEST_F(SettingsFocusTest, TheLocationAndPlaceListsCountWhenLeftOrEntered) {
  forget_trees();
  const HWND w = open("lang=en\nauto=1\ntree=1\ntree_place=0.4\n");
  ASSERT_NE(w, nullptr);
  ui_.weather.choice.auto_on = true;
  settings_refresh();
  const HWND where = ctl(w, C::Where);
  activate_with_focus(w, where);
  key(VK_DOWN);  // A typed city
  EXPECT_EQ(SendMessageW(where, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(GetFocus(), where);
  EXPECT_FALSE(ui_.weather.choice.place_is_city);
  EXPECT_FALSE(IsWindowVisible(ctl(w, C::City)));
  settings_refresh();  // the frame loop's
  EXPECT_EQ(SendMessageW(where, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(count_lines("settings: weather place="), 0);
  // Left by Tab: the typed city is the place, and the focus is in its box.
  key(VK_TAB);
  EXPECT_TRUE(ui_.weather.choice.place_is_city);
  EXPECT_EQ(count_lines("settings: weather place=city"), 1);
  EXPECT_TRUE(IsWindowVisible(ctl(w, C::City)));
  EXPECT_EQ(GetFocus(), ctl(w, C::City));
  // Back with Shift+Tab and up to this computer, taken by Enter.
  shift_key(VK_TAB);
  EXPECT_EQ(GetFocus(), where);
  key(VK_UP);
  EXPECT_TRUE(ui_.weather.choice.place_is_city);
  key(VK_RETURN);
  EXPECT_FALSE(ui_.weather.choice.place_is_city);
  EXPECT_EQ(count_lines("settings: weather place="), 2);
  EXPECT_EQ(GetFocus(), where);

  // The tree stands where it was dragged: Up steps to the right corner and keeps the spot.
  SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 2, 0);
  on_tab_changed(w);
  const HWND place = ctl(w, C::Place);
  ASSERT_EQ(SendMessageW(place, CB_GETCOUNT, 0, 0), 3);
  ASSERT_EQ(SendMessageW(place, CB_GETCURSEL, 0, 0), 2);
  activate_with_focus(w, place);
  key(VK_UP);
  EXPECT_EQ(SendMessageW(place, CB_GETCURSEL, 0, 0), 1);
  settings_refresh();
  EXPECT_EQ(SendMessageW(place, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(place, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(load_trees().trees[0].place, (TreePlace{TreePlaceKind::At, 0.4f}));
  EXPECT_EQ(count_lines("settings: tree "), 0);
  // Back down to "Custom" and left: the dragged spot stays, nothing is written.
  key(VK_DOWN);
  key(VK_TAB);
  EXPECT_EQ(load_trees().trees[0].place, (TreePlace{TreePlaceKind::At, 0.4f}));
  EXPECT_EQ(count_lines("settings: tree "), 0);
  // Up once more and Enter: the right corner, and "Custom" goes from the list.
  shift_key(VK_TAB);
  EXPECT_EQ(GetFocus(), place);
  key(VK_UP);
  key(VK_RETURN);
  EXPECT_EQ(load_trees().trees[0].place.kind, TreePlaceKind::Right);
  EXPECT_EQ(settings_get("tree_place"), "right");
  EXPECT_EQ(count_lines("settings: tree on=true h=0.26 place=Right "), 1);
  EXPECT_EQ(SendMessageW(place, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(GetFocus(), place);
  // Stepped to the left corner and the window closed with Esc: the corner is taken.
  key(VK_UP);
  key(VK_ESCAPE);
  EXPECT_FALSE(settings_window().has_value());
  EXPECT_EQ(settings_get("tree_place"), "left");
}

// Closing the window, with Esc or its close box, while the language or the wallpaper list has
// the focus after arrow steps takes the stepped choice, as leaving the list does.
TEST_F(SettingsFocusTest, ClosingTakesTheSteppedLanguageOrWallpaper) {
  WallpapersSeen wallpapers;
  struct Case {
    C list;
    int steps;
    bool close_box;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {C::Language, 3, false, "lang", "fr"},   // Français asks, and Later keeps it
      {C::Language, 1, true, "lang", "en"},    // English, which the program shows, asks nothing
      {C::Wallpaper, 2, false, nullptr, "mountain-chalet"},
      {C::Wallpaper, 4, true, nullptr, "river-lodge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("list {} steps {} close box {}", id_of(c.list), c.steps, c.close_box));
    wallpapers.names.clear();
    ui_.services.wallpaper = &wallpapers;
    QUESTIONS = 0;
    const HWND w = open("lang=system\n");
    ASSERT_NE(w, nullptr);
    SendMessageW(ctl(w, C::Tab), TCM_SETCURSEL, 1, 0);
    on_tab_changed(w);
    const HWND list = ctl(w, c.list);
    activate_with_focus(w, list);
    for (int i = 0; i < c.steps; ++i) key(VK_DOWN);
    EXPECT_EQ(QUESTIONS, 0);
    EXPECT_TRUE(wallpapers.names.empty());
    if (c.close_box) {
      SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      test::pump_settings_messages();
    } else {
      key(VK_ESCAPE);
    }
    EXPECT_FALSE(settings_window().has_value());
    if (c.key != nullptr) {
      EXPECT_EQ(settings_get(c.key), c.value);
      EXPECT_EQ(QUESTIONS, std::string_view(c.value) == "en" ? 0 : 1);
    } else {
      EXPECT_EQ(wallpapers.names, std::vector<std::string>{c.value});
    }
    ui_.services.wallpaper = nullptr;
  }
}

// The control that holds the focus, when it is one of the window's that can hold it.
HWND live_focus(HWND window) {
  const HWND f = GetFocus();
  return f != nullptr && IsChild(window, f) && IsWindowVisible(f) && IsWindowEnabled(f) ? f : nullptr;
}

// What a user does to a control met on the walk: a box ticked and unticked, a list stepped
// (down, or up from its last item), a radio group stepped down and back up, a city typed, a
// button pressed (but the tree edit mode's, which takes the desktop).
void change_control(HWND window, HWND control) {
  const auto id = static_cast<std::uint16_t>(GetDlgCtrlID(control));
  const ControlSpec* spec = find_control(id);
  ASSERT_NE(spec, nullptr) << id;
  switch (spec->kind) {
    case ControlKind::Check:
      key(VK_SPACE);
      ASSERT_NE(live_focus(window), nullptr) << id;
      key(VK_SPACE);
      break;
    case ControlKind::FirstRadio:
    case ControlKind::Radio:
      key(VK_DOWN);
      ASSERT_NE(live_focus(window), nullptr) << id;
      key(VK_UP);
      break;
    case ControlKind::List: {
      const LRESULT before = SendMessageW(control, CB_GETCURSEL, 0, 0);
      key(VK_DOWN);
      if (SendMessageW(control, CB_GETCURSEL, 0, 0) == before) key(VK_UP);
      break;
    }
    case ControlKind::Edit:
      type_text(u"Lviv");
      break;
    case ControlKind::Push:
      if (spec->id != C::EditTree) key(VK_SPACE);
      break;
    default:
      break;
  }
}

// Every page walked by the keyboard alone, as a careful user tries a window: Tab from the tab
// control onto each control, change it, switch to another window and back, go on, and close
// with Esc. The focus is always on a control that can hold it, and the one the switch found is
// the one it gives back.
TEST_F(SettingsFocusTest, AKeyboardWalkOfEveryPageNeverLeavesTheFocusNowhere) {
  test::ScopedUserValue run_value{test::RUN_KEY, L"Korvel"};
  WallpapersSeen wallpapers;
  ui_.services.wallpaper = &wallpapers;
  for (std::uint32_t page = 0; page < SETTINGS_PAGE_COUNT; ++page) {
    SCOPED_TRACE(fmt::format("page {}", page_word(page)));
    forget_trees();
    ui_.weather.choice = WeatherChoice{};
    ui_.weather.report = WeatherReport{};
    ui_.weather.choice.auto_on = true;
    ui_.services.settings_page = page;
    const HWND w = open("lang=system\nauto=1\ntree=1\ntree_h=0.3\ntree_place=0.4\n");
    ASSERT_NE(w, nullptr);
    activate_with_focus(w, ctl(w, C::Tab));
    std::vector<HWND> met;
    // A walk that goes round more often than the window has controls is stuck.
    for (std::size_t steps = 0; steps <= settings_controls().size() * 3; ++steps) {
      key(VK_TAB);
      const HWND at = live_focus(w);
      ASSERT_NE(at, nullptr) << "after a Tab from the last control";
      if (at == ctl(w, C::Tab)) break;
      if (std::find(met.begin(), met.end(), at) != met.end()) continue;
      met.push_back(at);
      SCOPED_TRACE(fmt::format("control {}", GetDlgCtrlID(at)));
      change_control(w, at);
      const HWND changed = live_focus(w);
      ASSERT_NE(changed, nullptr) << "after the change";
      settings_refresh();  // the frame loop's, about once a second
      ASSERT_EQ(live_focus(w), changed);
      ASSERT_TRUE(test::switch_away_and_back(w));
      ASSERT_EQ(GetFocus(), changed) << "after the switch";
    }
    EXPECT_EQ(live_focus(w), ctl(w, C::Tab)) << "the walk never came round to the tabs";
    EXPECT_GT(met.size(), 3u);
    key(VK_ESCAPE);
    EXPECT_FALSE(settings_window().has_value());
  }
  ui_.services.wallpaper = nullptr;
  ui_.services.settings_page = 0;
}

}  // namespace
}  // namespace korvel
