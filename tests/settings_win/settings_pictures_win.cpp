// The settings window at 96 and 144 DPI in every language: this test exe runs itself once per
// DPI and language (the DPI comes from the registry at a process's start, the language is
// chosen once per process), and each run lays every page out, checks that every text fits its
// control and that no two controls overlap, and writes a picture of each page into
// KORVEL_PICTURE_DIR for English and Japanese.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/text.h"
#include "settings_win/settings_harness_win.h"
#include "support/desktop_win.h"
#include "support/picture_dir.h"
#include "support/scoped_data_dir.h"
#include "support/self_run.h"
#include "ui/settings_controls.h"
#include "ui/settings_layout.h"
#include "ui/settings_state.h"
#include "ui/settings_window_win.h"
#include "ui/window_snapshot_win.h"

namespace korvel {
namespace {

using C = SettingsControl;

constexpr const wchar_t* DESKTOP_KEY = L"Control Panel\\Desktop";
constexpr const char* CHILD_VARIABLE = "KORVEL_SETTINGS_CHILD_DPI";

// Runs this exe's child test with the language; its exit code, 1000 when it did not end.
int run_child(const std::string& lang) {
  return test::run_this_test_exe(fmt::format("SettingsLayoutRun.* --lang={}", lang), std::chrono::seconds(120))
      .value_or(1000);
}

// Sets LogPixels for the processes started from now on; the old value comes back at the end.
class ScopedLogPixels {
 public:
  explicit ScopedLogPixels(DWORD dpi) : kept_(DESKTOP_KEY, L"LogPixels") {
    RegSetKeyValueW(HKEY_CURRENT_USER, DESKTOP_KEY, L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
  }

 private:
  test::ScopedUserValue kept_;
};

TEST(SettingsLayoutAtDpi, EveryPageInEveryLanguageAt96And144) {
  test::ScopedDataDir dir;
  for (const DWORD dpi : {96u, 144u}) {
    // The child reads the DPI when it starts; the registry holds it only while they run.
    const ScopedLogPixels pixels(dpi);
    SetEnvironmentVariableW(L"KORVEL_SETTINGS_CHILD_DPI", std::to_wstring(dpi).c_str());
    // Japanese text takes the prefix's font links to IPA Gothic (scripts/wine-prefix).
    for (const char* lang : {"en", "ja", "uk", "pl", "es", "fr"}) {
      EXPECT_EQ(run_child(lang), 0) << lang << " at " << dpi;
    }
    SetEnvironmentVariableW(L"KORVEL_SETTINGS_CHILD_DPI", nullptr);
  }
}

using test::client_rect_of;
using test::window_text;

struct Shown {
  std::uint16_t id;
  RECT rect;
};

std::vector<Shown> shown_controls(HWND window) {
  std::vector<Shown> out;
  for (const ControlSpec& spec : settings_controls()) {
    const HWND c = GetDlgItem(window, id_of(spec.id));
    if (spec.kind == ControlKind::Tab || c == nullptr || !IsWindowVisible(c)) continue;
    // A drop-down list's window rectangle is its closed box; the dropped height is its own.
    out.push_back({id_of(spec.id), client_rect_of(window, c)});
  }
  return out;
}

// The text's height when it wraps at the control's width in the window font, and its one-line width.
SIZE text_size(HWND window, HFONT font, const std::string& text, int width) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  const std::u16string w = wide(text);
  RECT r{0, 0, width, 0};
  DrawTextW(dc, reinterpret_cast<const wchar_t*>(w.c_str()), static_cast<int>(w.size() - 1), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return {r.right - r.left, r.bottom - r.top};
}

void check_page(HWND window, const SettingsWindow& w, std::uint32_t page) {
  const std::vector<Shown> shown = shown_controls(window);
  RECT client{};
  GetClientRect(window, &client);
  const int check = GetSystemMetricsForDpi(SM_CXMENUCHECK, w.dpi);
  for (const Shown& s : shown) {
    const ControlSpec* spec = find_control(s.id);
    EXPECT_EQ(spec->page, static_cast<SettingsPage>(page)) << s.id;
    EXPECT_GE(s.rect.left, 0) << s.id;
    EXPECT_LE(s.rect.right, client.right) << s.id;
    EXPECT_LE(s.rect.bottom, client.bottom) << s.id;
    const std::string text = window_text(GetDlgItem(window, s.id));
    if (text.empty() || spec->kind == ControlKind::List || spec->kind == ControlKind::Edit) continue;
    const bool boxed = spec->kind == ControlKind::Check || spec->kind == ControlKind::Radio ||
                       spec->kind == ControlKind::FirstRadio;
    const int room = s.rect.right - s.rect.left - (boxed ? check + scale_px(5, w.dpi) : 0) -
                     (spec->kind == ControlKind::Push ? scale_px(8, w.dpi) : 0);
    const SIZE need = text_size(window, w.font, text, room);
    EXPECT_LE(need.cx, room) << s.id << " " << text;
    EXPECT_LE(need.cy, s.rect.bottom - s.rect.top) << s.id << " " << text;
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      RECT both{};
      EXPECT_FALSE(IntersectRect(&both, &shown[i].rect, &shown[j].rect))
          << shown[i].id << " and " << shown[j].id << " overlap on page " << page;
    }
  }
}

// One child run: the DPI and the language of this process.
TEST(SettingsLayoutRun, EveryPage) {
  const char* dpi_text = std::getenv(CHILD_VARIABLE);
  if (dpi_text == nullptr) GTEST_SKIP() << "run by SettingsLayoutAtDpi";
  const std::uint32_t dpi = static_cast<std::uint32_t>(std::atoi(dpi_text));
  // As korvel.exe does at its start.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const std::string lang(lang_code(ui_language()));
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  const auto started = std::chrono::steady_clock::now();
  test::SettingsTestServices ui;
  // Every optional row shows, with the sample city, so that the tallest page is laid out.
  ui.services.shot = ShotSamples{true, "looking"};
  const std::optional<HWND> opened = open_settings(POINT{0, 0}, ui.services);
  ASSERT_TRUE(opened);
  const HWND window = *opened;
  SetWindowPos(window, HWND_TOPMOST, mi.rcWork.left + 10, mi.rcWork.top + 10, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  const auto shown = std::chrono::steady_clock::now();
  std::printf("settings window open and shown in %.1f ms (dpi %u, %s)\n",
              std::chrono::duration<double, std::milli>(shown - started).count(), dpi, lang.c_str());
  const SettingsWindow w = *settings_window();
  EXPECT_EQ(w.dpi, dpi);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, scale_px(SETTINGS_CLIENT_WIDTH, dpi));
  EXPECT_EQ(client_rect_of(window, GetDlgItem(window, id_of(C::Snowing))).left, scale_px(SETTINGS_LEFT, dpi));
  for (std::uint32_t page = 0; page < 3; ++page) {
    SendMessageW(GetDlgItem(window, id_of(C::Tab)), TCM_SETCURSEL, page, 0);
    on_tab_changed(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    test::pump_settings_messages();
    check_page(window, w, page);
    if (lang == "en" || lang == "ja") {
      // Wine's PrintWindow draws no child controls: the picture is taken from the screen.
      const std::optional<Snapshot> shot = snapshot_window_on_screen(window);
      ASSERT_TRUE(shot);
      test::write_picture_if_asked(fmt::format("settings-{}-{}-{}.png", page_word(page), dpi, lang), shot->pixels,
                                   static_cast<std::int32_t>(shot->width), static_cast<std::int32_t>(shot->height));
    }
  }
  DestroyWindow(window);
  test::pump_settings_messages();
}

}  // namespace
}  // namespace korvel
