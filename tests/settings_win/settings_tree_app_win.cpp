// The Tree page of korvel.exe's settings window, driven by process as a user would: its
// controls change the edited tree in settings.txt and in the log, the window shows the result,
// and its Edit button opens the tree edit menu on the desktop, whose choice the open window
// then shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/settings.h"
#include "settings_win/settings_harness_win.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "tree/tree_config.h"
#include "ui/settings_controls.h"

namespace korvel {
namespace {

using C = SettingsControl;
constexpr auto BOUND = std::chrono::seconds(30);
constexpr DWORD BOUND_MS = 30000;

HWND control(HWND window, C id) { return GetDlgItem(window, id_of(id)); }

bool checked(HWND window, C id) { return SendMessageW(control(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// What a user's choice in a closed list sends: the selection, then the list's notification.
void choose_item(HWND window, C id, int item) {
  const HWND list = control(window, id);
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id_of(id), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

TEST(SettingsTreePage, ItsControlsEditTheTreeAndTheWindowShowsIt) {
  test::ScopedDataDir dir;
  test::write_all(dir.base() / "Korvel" / "settings.txt", "tree=1\n");
  const std::wstring png = (dir.base() / "tree.png").wstring();
  const UniqueHandle app =
      test::start_korvel(L"--lang=en --settings-hold=10 --settings-tab=tree --settings-shot=\"" + png + L"\"");
  ASSERT_TRUE(app);
  const test::EndIfRunning stop{app.get()};
  const HWND window = test::wait_shown_settings_window(GetProcessId(app.get()));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(checked(window, C::MediumSize));

  SendMessageW(control(window, C::Large), BM_CLICK, 0, 0);
  ASSERT_TRUE(test::wait_for("tree_h=0.36", [] { return settings_get("tree_h") == "0.36"; }, BOUND));
  // Logged once stored.
  EXPECT_TRUE(test::wait_for("the page's line", [] {
    return test::logged("settings: tree on=true h=0.36 place=Right fir pine warm baubles none star pattern=twinkle");
  }, BOUND));
  EXPECT_TRUE(test::wait_for("the size radios to follow", [&] {
    return checked(window, C::Large) && !checked(window, C::MediumSize);
  }, BOUND));

  choose_item(window, C::NeedlesList, 2);
  ASSERT_TRUE(test::wait_for("tree_needles=frosted", [] { return settings_get("tree_needles") == "frosted"; }, BOUND));
  // Lights off: the pattern has nothing to show, so its row is greyed.
  ASSERT_TRUE(IsWindowEnabled(control(window, C::PatternList)));
  choose_item(window, C::LightsList, 3);
  ASSERT_TRUE(test::wait_for("tree_lights=off", [] { return settings_get("tree_lights") == "off"; }, BOUND));
  EXPECT_TRUE(test::wait_for("the pattern list greyed", [&] {
    return !IsWindowEnabled(control(window, C::PatternList)) && !IsWindowEnabled(control(window, C::PatternLabel));
  }, BOUND));

  SendMessageW(control(window, C::TreeOn), BM_CLICK, 0, 0);
  ASSERT_TRUE(test::wait_for("tree=0", [] { return settings_get("tree") == "0"; }, BOUND));
  // Logged once stored.
  EXPECT_TRUE(test::wait_for("the page's line", [] {
    return test::logged("settings: tree on=false h=0.36 place=Right fir frosted off baubles none star pattern=twinkle");
  }, BOUND));
  // Off keeps the looks.
  EXPECT_EQ(settings_get("tree_h"), "0.36");
  EXPECT_EQ(settings_get("tree_needles"), "frosted");
  EXPECT_EQ(test::wait_exit(app, 60000), std::optional<DWORD>(0));
}

// The selection of a look list, as the value its settings word names.
template <class E>
int item_of(std::string_view key) {
  const std::optional<std::string> word = settings_get(key);
  if (!word) return -1;
  const std::optional<E> v = tree_value<E>(*word);
  return v ? static_cast<int>(*v) : -1;
}

TEST(SettingsTreePage, TheEditButtonOpensTheTreeMenuWhoseChoiceTheWindowShows) {
  test::ScopedDataDir dir;
  test::write_all(dir.base() / "Korvel" / "settings.txt", "tree=1\n");
  test::TrayApp app;
  ASSERT_TRUE(test::start_with_tray(app, L"--cpu --exit-after 90"));
  ASSERT_TRUE(test::choose_from_tray_menu(app, {VK_UP, VK_UP, VK_RETURN}));  // Settings…, above Quit
  const HWND window = test::wait_shown_settings_window(app.pid);
  ASSERT_NE(window, nullptr);

  // Ctrl+Shift+Tab goes back from the Snow page to the Tree page, where the button is. The
  // keys go to the focus of the foreground window, which Korvel sets after showing the window
  // and before its opening line.
  ASSERT_TRUE(test::wait_for("the settings window in front with the focus", [&] {
    return test::logged("settings: opened on snow") && GetForegroundWindow() == window;
  }, BOUND)) << test::log_all();
  test::send_chord({VK_CONTROL, VK_SHIFT}, VK_TAB);
  // The page's line is logged once it is laid out.
  ASSERT_TRUE(test::wait_for("the Tree page", [&] {
    return IsWindowVisible(control(window, C::EditTree)) != 0 && test::logged("settings: tab=tree");
  }, BOUND)) << test::log_all();
  SendMessageW(control(window, C::EditTree), BM_CLICK, 0, 0);
  ASSERT_TRUE(test::wait_for("the tree edit menu with Korvel in the foreground", [&] {
    return test::process_popup_menu(app.pid) != nullptr && test::window_process(GetForegroundWindow()) == app.pid;
  }, BOUND)) << test::log_all();
  EXPECT_TRUE(test::logged("settings: edit tree"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Shuffle: two up from the bottom, whether or not the greyed Remove item is skipped.
  for (const WORD k : {VK_UP, VK_UP, VK_RETURN}) test::send_key(k);
  ASSERT_TRUE(test::wait_for("the shuffle", [] { return test::logged("tree menu: surprise "); }, BOUND));
  ASSERT_TRUE(test::wait_for("the menu to close", [&] { return test::process_popup_menu(app.pid) == nullptr; }, BOUND));

  const auto shows = [&](C id, int item) {
    return item >= 0 && SendMessageW(control(window, id), CB_GETCURSEL, 0, 0) == item;
  };
  EXPECT_TRUE(test::wait_for("the window to show the shuffled looks", [&] {
    return shows(C::Style, item_of<TreeStyle>("tree_style")) && shows(C::NeedlesList, item_of<Needles>("tree_needles")) &&
           shows(C::LightsList, item_of<Lights>("tree_lights")) &&
           shows(C::OrnamentsList, item_of<Ornaments>("tree_ornaments")) &&
           shows(C::TopperList, item_of<Topper>("tree_topper"));
  }, BOUND));
  PostMessageW(app.tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app.process, BOUND_MS), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvel
