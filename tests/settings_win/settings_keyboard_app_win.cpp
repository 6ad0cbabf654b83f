// korvel.exe's settings window driven by the keyboard alone, as a user without a mouse drives
// it: the keys go through the system's input queue to Korvel's foreground window, the tray
// menu opens the window, and the test reads back where Korvel's focus is after each key. The
// focus must always be on a control that can hold it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "settings_win/settings_harness_win.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/settings_controls.h"

namespace korvel {
namespace {

using C = SettingsControl;
// Each wait ends once korvel.exe did what it awaits; the bound only fails what never comes.
constexpr auto BOUND = std::chrono::seconds(60);
constexpr DWORD BOUND_MS = 60000;
// "Settings…": above the separator and Quit.
const std::vector<WORD> SETTINGS_KEYS = {VK_UP, VK_UP, VK_RETURN};

// The settings window of a Korvel started with the settings text, opened from its tray menu and
// in front with the focus in it.
class SettingsByKeyboard : public ::testing::Test {
 protected:
  void open(const std::string& settings) {
    test::write_all(dir_.base() / "Korvel" / "settings.txt", settings);
    ASSERT_TRUE(test::start_with_tray(app_, L"--cpu --exit-after 240", BOUND));
    ASSERT_TRUE(test::choose_from_tray_menu(app_, SETTINGS_KEYS, BOUND));
    window_ = test::wait_shown_settings_window(app_.pid, BOUND);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(test::wait_for("the settings window in front with the focus", [&] {
      return test::logged("settings: opened on ") && GetForegroundWindow() == window_ && focus() != nullptr;
    }, BOUND)) << test::log_all();
  }
  void TearDown() override {
    if (app_.tray != nullptr) PostMessageW(app_.tray, WM_CLOSE, 0, 0);
    if (app_.process) {
      EXPECT_EQ(test::wait_exit(app_.process, BOUND_MS), std::optional<DWORD>(0));
    }
  }

  HWND control(C id) const { return GetDlgItem(window_, id_of(id)); }
  HWND focus() const {
    const HWND f = test::thread_focus(window_);
    return f != nullptr && IsChild(window_, f) && IsWindowVisible(f) && IsWindowEnabled(f) ? f : nullptr;
  }
  // A key once Korvel is in front, then the wait for what it does.
  template <class F>
  void press(WORD vk, std::string_view what, F&& done) {
    ASSERT_TRUE(test::wait_for("Korvel in front", [&] { return test::window_process(GetForegroundWindow()) == app_.pid; },
                               BOUND));
    test::send_key(vk);
    ASSERT_TRUE(test::wait_for(what, done, BOUND)) << test::log_all();
  }
  void press_to(WORD vk, C id) {
    press(vk, "the focus on control " + std::to_string(id_of(id)), [&] { return focus() == control(id); });
  }
  // Ctrl with a key, as one chord.
  template <class F>
  void chord(std::initializer_list<WORD> modifiers, WORD vk, std::string_view what, F&& done) {
    ASSERT_TRUE(test::wait_for("Korvel in front", [&] { return test::window_process(GetForegroundWindow()) == app_.pid; },
                               BOUND));
    test::send_chord(modifiers, vk);
    ASSERT_TRUE(test::wait_for(what, done, BOUND)) << test::log_all();
  }
  // Whatever the frame loop's refreshes do for the next second and a half (one runs about once
  // a second), the focus stays on a control that can hold it.
  void focus_stays_somewhere() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
      ASSERT_NE(focus(), nullptr) << "the focus is nowhere; the log:\n" << test::log_all();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void close_with_escape() {
    press(VK_ESCAPE, "the window closed by Esc", [&] {
      return test::process_windows(app_.pid, L"KorvelSettings").empty() && test::logged("settings: closed");
    });
  }

  test::ScopedDataDir dir_;
  test::TrayApp app_;
  HWND window_ = nullptr;
};

// The Snow page: the location list steps without choosing and chooses when left; a city typed
// and left by Tab is looked up with the focus back in its box beside the search; the focus
// outlives a switch to another program and the tray's "Settings…"; Esc closes.
TEST_F(SettingsByKeyboard, TheSnowPage) {
  open("lang=en\nauto=1\nplace=here\n");
  ASSERT_EQ(focus(), control(C::Snowing));
  press_to(VK_TAB, C::Auto);
  press_to(VK_TAB, C::SnowType);
  press_to(VK_TAB, C::Where);
  const HWND where = control(C::Where);
  press(VK_DOWN, "a step to the typed city", [&] { return SendMessageW(where, CB_GETCURSEL, 0, 0) == 1; });
  focus_stays_somewhere();
  EXPECT_EQ(focus(), where);
  EXPECT_EQ(SendMessageW(where, CB_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(test::logged("settings: weather place="));
  EXPECT_FALSE(IsWindowVisible(control(C::City)));
  press(VK_TAB, "the typed city chosen, the focus in its box", [&] {
    return test::logged("settings: weather place=city") && focus() == control(C::City);
  });

  for (const WORD letter : {'L', 'V', 'I', 'V'}) test::send_key(letter);
  ASSERT_TRUE(test::wait_for("the typing", [&] { return test::control_text(control(C::City)) == "lviv"; }, BOUND))
      << test::control_text(control(C::City));
  press(VK_TAB, "the search, the focus back in the box", [&] {
    return test::logged("settings: weather city find") && focus() == control(C::City);
  });
  focus_stays_somewhere();
  // On past the box: to Find, or past it while the search still greys it.
  press(VK_TAB, "the focus past the box", [&] {
    return focus() == control(C::CityFind) || focus() == control(C::Fullscreen);
  });
  const HWND kept = focus();
  ASSERT_NE(kept, nullptr);

  ASSERT_TRUE(test::switch_away_and_back(window_, BOUND));
  ASSERT_TRUE(test::wait_for("the focus given back", [&] { return focus() == kept; }, BOUND)) << test::log_all();
  ASSERT_TRUE(test::choose_from_tray_menu(app_, SETTINGS_KEYS, BOUND));
  ASSERT_TRUE(test::wait_for("the open window in front with its focus", [&] {
    return GetForegroundWindow() == window_ && focus() == kept;
  }, BOUND)) << test::log_all();
  EXPECT_EQ(test::process_windows(app_.pid, L"KorvelSettings"), std::vector<HWND>{window_});
  close_with_escape();
  EXPECT_EQ(settings_get("city"), "lviv");
}

// The General page: the language question answered with Later gives the focus back to the
// language list, and leaving the list asks nothing again.
TEST_F(SettingsByKeyboard, LaterOnTheLanguageQuestion) {
  open("lang=en\n");
  chord({VK_CONTROL}, VK_TAB, "the General page", [&] {
    return test::logged("settings: tab=general") && focus() == control(C::Tab);
  });
  press_to(VK_TAB, C::Wallpaper);
  press_to(VK_TAB, C::Language);
  const HWND list = control(C::Language);
  press(VK_DOWN, "a step to Español", [&] { return SendMessageW(list, CB_GETCURSEL, 0, 0) == 2; });
  HWND question = nullptr;
  press(VK_RETURN, "the language question", [&] {
    question = test::process_window(app_.pid, L"#32770");
    return question != nullptr && GetForegroundWindow() == question;
  });
  EXPECT_TRUE(test::logged("settings: language=es"));
  // Later by the keyboard: Tab from the default Restart onto Later, then Enter.
  const auto later_focused = [&] {
    const HWND f = test::thread_focus(question);
    return f != nullptr && test::control_text(f) == "Later";
  };
  for (int i = 0; i < 4 && !later_focused(); ++i) {
    test::send_key(VK_TAB);
    test::wait_for("the focus on Later", later_focused, std::chrono::seconds(5));
  }
  ASSERT_TRUE(later_focused()) << test::control_text(test::thread_focus(question));
  test::send_key(VK_RETURN);
  ASSERT_TRUE(test::wait_for("the focus back on the language list", [&] {
    return test::process_window(app_.pid, L"#32770") == nullptr && GetForegroundWindow() == window_ &&
           focus() == list;
  }, BOUND)) << test::log_all();
  EXPECT_FALSE(test::logged("settings: restarting for the language"));
  EXPECT_EQ(settings_get("lang"), "es");
  press_to(VK_TAB, C::Autostart);
  EXPECT_EQ(test::process_window(app_.pid, L"#32770"), nullptr);
  close_with_escape();
}

// The Tree page of a tree resized and dragged by hand: Tab reaches the size group without
// choosing a size, the place list steps without moving the tree and moves it when left.
TEST_F(SettingsByKeyboard, TheTreePageOfAResizedAndDraggedTree) {
  open("lang=en\ntree=1\ntree_h=0.3\ntree_place=0.4\n");
  chord({VK_CONTROL, VK_SHIFT}, VK_TAB, "the Tree page", [&] {
    return test::logged("settings: tab=tree") && focus() == control(C::Tab);
  });
  ASSERT_EQ(SendMessageW(control(C::CustomSize), BM_GETCHECK, 0, 0), BST_CHECKED);
  press_to(VK_TAB, C::TreeOn);
  press_to(VK_TAB, C::Style);
  press_to(VK_TAB, C::Small);
  EXPECT_EQ(SendMessageW(control(C::CustomSize), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(test::logged("settings: tree "));
  EXPECT_EQ(settings_get("tree_h"), "0.3");
  press_to(VK_TAB, C::Place);
  const HWND place = control(C::Place);
  press(VK_UP, "a step to the right corner", [&] { return SendMessageW(place, CB_GETCURSEL, 0, 0) == 1; });
  EXPECT_FALSE(test::logged("settings: tree "));
  EXPECT_EQ(SendMessageW(place, CB_GETCOUNT, 0, 0), 3);
  focus_stays_somewhere();
  EXPECT_EQ(SendMessageW(place, CB_GETCURSEL, 0, 0), 1);
  // The focus reaches the next list while the left one may still be saving its choice.
  press(VK_TAB, "the focus on the needles, the place chosen", [&] {
    return focus() == control(C::NeedlesList) && test::logged("settings: tree ");
  });
  EXPECT_TRUE(test::logged("settings: tree on=true h=0.30 place=Right ")) << test::log_all();
  EXPECT_EQ(settings_get("tree_place"), "right");
  EXPECT_TRUE(test::wait_for("the custom place gone from the list", [&] {
    return SendMessageW(place, CB_GETCOUNT, 0, 0) == 2;
  }, BOUND));
  EXPECT_EQ(settings_get("tree_h"), "0.3");
  ASSERT_TRUE(test::switch_away_and_back(window_, BOUND));
  ASSERT_TRUE(test::wait_for("the focus given back", [&] { return focus() == control(C::NeedlesList); }, BOUND));
  close_with_escape();
}

}  // namespace
}  // namespace korvel
