// The settings window as it stands on the screen after rows appeared or went: every page must
// look exactly as it does in a window opened fresh in the same state, so no control that moved
// leaves its old pixels behind where it stood or shows stale ones where it now stands.
// PrintWindow draws no child controls under Wine, so the pictures come from the screen; they
// are written into KORVEL_PICTURE_DIR for a person to look at.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/settings.h"
#include "settings_win/settings_harness_win.h"
#include "support/desktop_win.h"
#include "support/picture_dir.h"
#include "support/scoped_data_dir.h"
#include "ui/settings_controls.h"
#include "ui/settings_state.h"
#include "ui/settings_window_win.h"
#include "ui/shell_state.h"
#include "ui/window_snapshot_win.h"
#include "weather/weather_state.h"

namespace korvel {
namespace {

using C = SettingsControl;

// Hands the window every message for a while.
void pump_for(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    test::pump_settings_messages();
    Sleep(10);
  }
}

// Hands the window every message until Wine's exposures of the last changes have come and been
// painted: until what the screen shows of it stayed the same over 300 ms. That takes about half a
// second here, a few seconds on a slow machine busy on every core; the bound only fails a window
// that never stops changing.
void settle(HWND window) {
  pump_for(std::chrono::milliseconds(400));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::optional<Snapshot> before = snapshot_window_on_screen(window);
  while (std::chrono::steady_clock::now() < until) {
    pump_for(std::chrono::milliseconds(300));
    std::optional<Snapshot> now = snapshot_window_on_screen(window);
    if (before && now && before->pixels == now->pixels) return;
    before = std::move(now);
  }
  ADD_FAILURE() << "the window kept changing on the screen for 30 s";
}

// Opens the window on the page in the current state, uncovered at the work area's corner.
HWND open_on(UiServices& services, std::uint32_t page) {
  services.settings_page = page;
  const std::optional<HWND> opened = open_settings(POINT{0, 0}, services);
  EXPECT_TRUE(opened);
  if (!opened) return nullptr;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  SetWindowPos(*opened, HWND_TOPMOST, mi.rcWork.left + 10, mi.rcWork.top + 10, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(*opened, SW_SHOWNOACTIVATE);
  UpdateWindow(*opened);
  settle(*opened);
  return *opened;
}

void show_page(HWND window, std::uint32_t page) {
  SendMessageW(GetDlgItem(window, id_of(C::Tab)), TCM_SETCURSEL, page, 0);
  on_tab_changed(window);
  settle(window);
}

// The window's pixels on the screen.
Snapshot seen(HWND window) {
  const std::optional<Snapshot> shot = snapshot_window_on_screen(window);
  EXPECT_TRUE(shot);
  return shot.value_or(Snapshot{});
}

// The pages in the order they are looked at: the changed one first, then the others.
std::vector<std::uint32_t> pages_from(std::uint32_t first) { return {first, (first + 1) % 3, (first + 2) % 3}; }

// Where two pictures differ, for a failure's message: the count and the box around them.
std::string difference(const Snapshot& a, const Snapshot& b) {
  if (a.width != b.width || a.height != b.height) {
    return fmt::format("sizes {}x{} and {}x{}", a.width, a.height, b.width, b.height);
  }
  std::size_t n = 0;
  std::uint32_t l = a.width, t = a.height, r = 0, bottom = 0;
  for (std::uint32_t y = 0; y < a.height; ++y) {
    for (std::uint32_t x = 0; x < a.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
      if (a.pixels[i] == b.pixels[i]) continue;
      ++n;
      l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), bottom = std::max(bottom, y + 1);
    }
  }
  if (n == 0) return {};
  return fmt::format("{} pixels differ within x {}..{}, y {}..{}", n, l, r, t, bottom);
}

// What the user does on the page, or what the program's state does to it.
void weather_on(WeatherHub& weather) {
  weather.choice.auto_on = true;
  settings_refresh();
}
void weather_off(WeatherHub& weather) {
  weather.choice.auto_on = false;
  settings_refresh();
}
void typed_city(WeatherHub& weather) {
  weather.choice.place_is_city = true;
  settings_refresh();
}
// The reports box unticked as a click does it; its note appears below it.
void reports_off(WeatherHub&) {
  const HWND window = settings_window()->window;
  const HWND box = GetDlgItem(window, id_of(C::Reports));
  SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id_of(C::Reports), BN_CLICKED), reinterpret_cast<LPARAM>(box));
}

struct Relayout {
  const char* name;
  std::uint32_t page;             // where the change is made
  std::function<void(WeatherHub&)> before;   // the state the window opens in
  std::function<void(WeatherHub&)> change;   // made while it is open: rows appear or go
};

class SettingsRelayout : public ::testing::Test {
 protected:
  void SetUp() override {
    SNOW_OVER_FULLSCREEN = false;
    SNOW_OVER_MAXIMIZED = false;
  }
  void TearDown() override {
    if (const auto w = settings_window()) DestroyWindow(w->window);
    test::pump_settings_messages();
  }
  test::ScopedDataDir dir_;
  test::SettingsTestServices ui_;
};

TEST_F(SettingsRelayout, EveryPageAfterRowsAppearOrGoLooksAsInAFreshWindow) {
  const Relayout cases[] = {
      {"auto-on", 0, [](WeatherHub&) {}, weather_on},
      {"auto-off", 0, [](WeatherHub& w) { w.choice.auto_on = true; }, weather_off},
      {"typed-city", 0, [](WeatherHub& w) { w.choice.auto_on = true; }, typed_city},
      {"reports-off", 1, [](WeatherHub&) {}, reports_off},
  };
  for (const Relayout& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.weather.choice = WeatherChoice{};
    test::write_all(settings_path(), "lang=en\n");
    c.before(ui_.weather);
    HWND window = open_on(ui_.services, c.page);
    ASSERT_NE(window, nullptr);
    c.change(ui_.weather);
    settle(window);
    std::vector<Snapshot> after;
    for (const std::uint32_t page : pages_from(c.page)) {
      if (page != c.page) show_page(window, page);
      after.push_back(seen(window));
    }
    DestroyWindow(window);
    test::pump_settings_messages();

    // The same state in a window of its own.
    window = open_on(ui_.services, c.page);
    ASSERT_NE(window, nullptr);
    std::size_t i = 0;
    for (const std::uint32_t page : pages_from(c.page)) {
      if (page != c.page) show_page(window, page);
      const Snapshot fresh = seen(window);
      const Snapshot& changed = after[i++];
      const std::string name = fmt::format("settings-relayout-{}-{}", c.name, page_word(page));
      test::write_picture_if_asked(name + ".png", changed.pixels, static_cast<std::int32_t>(changed.width),
                                   static_cast<std::int32_t>(changed.height));
      const std::string differ = difference(changed, fresh);
      EXPECT_EQ(differ, "") << "page " << page_word(page);
      if (!differ.empty()) {
        test::write_picture_if_asked(name + "-fresh.png", fresh.pixels, static_cast<std::int32_t>(fresh.width),
                                     static_cast<std::int32_t>(fresh.height));
      }
    }
    DestroyWindow(window);
    test::pump_settings_messages();
  }
}

}  // namespace
}  // namespace korvel
