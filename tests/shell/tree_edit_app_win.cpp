// korvel.exe with a tree on the desktop, handled as a user would: a Shift-click on the tree
// starts the tree edit mode and opens the tree edit menu, frames keep running while it is open
// and the snow never covers it, a choice from it changes the tree's looks, a press and drag
// moves the tree, whose new place lands in settings.txt, and a drag of its top corner resizes
// it, whose new height does too.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/picture_dir.h"
#include "support/scoped_data_dir.h"
#include "support/screenshot_win.h"
#include "tree/tree.h"
#include "tree/tree_place.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
constexpr auto BOUND = std::chrono::seconds(20);
constexpr DWORD BOUND_MS = 20000;

// Korvel's log lines that start with `prefix` and end with `suffix`.
int count_lines(std::string_view prefix, std::string_view suffix) {
  int n = 0;
  for (const std::string& line : test::log_texts()) {
    if (line.starts_with(prefix) && line.ends_with(suffix)) ++n;
  }
  return n;
}

// The hook's line for the Shift-click numbered `n` from 0.
std::string hook_line(int n) {
  for (const std::string& line : test::log_texts()) {
    if (line.starts_with("hook: shift+press at ") && n-- == 0) return line;
  }
  return {};
}

// Korvel's press, tree and menu lines, for a failure's message.
std::string press_and_tree_lines() {
  std::string out;
  for (const std::string& line : test::log_texts()) {
    if (line.find("press") != std::string::npos || line.starts_with("tree") || line.find("menu") != std::string::npos) {
      out += "  " + line + "\n";
    }
  }
  return out;
}

// Korvel's tree edit menu is shown with Korvel in the foreground.
bool tree_menu_up(DWORD pid) {
  return test::process_popup_menu(pid) != nullptr && test::window_process(GetForegroundWindow()) == pid;
}

bool shift_down() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

// How long Shift must have read down, as the desktop sees it, before a Shift-click. Wine sets
// the modifier keys back to the X server's keyboard whenever the pointer enters one of Korvel's
// windows, as it does when a menu opens at the cursor; the X server never saw the Shift that
// SendInput made, so Korvel's taking of that entry lets go of it. Korvel takes the entry a
// little after the menu shows, later on a busy machine; this is far above that time.
constexpr auto SHIFT_STEADY = std::chrono::milliseconds(800);

// Shift-clicks the tree at `at` until Korvel picks it and opens its tree edit menu anew: a menu
// line beyond the `menus` already logged, and the menu up. The hook logs every Shift-click with
// whether it fell on the grab regions of the last frame; before the first frames have placed
// the tree it does not ("over snow=false") and the click goes on to the desktop, or the frame
// finds nothing there ("nothing to grab"), or it takes the press without opening the menu.
// Each time it is given again; never once Korvel has logged that it opens the menu, since a
// second click would close it.
//
// A press the hook takes does not move the cursor, and the frames read Shift as the previous
// frame saw it, so the cursor goes to the tree and Shift is held for a few frames before the
// press, pressed again whenever Wine let go of it (SHIFT_STEADY). Wine reads the cursor where
// the last input put it for 100 ms only, then where the X pointer is, which input made by a
// program leaves where it was: the cursor is put there again while Korvel may be reading it.
::testing::AssertionResult shift_click_until_menu(DWORD pid, POINT at, int menus) {
  const auto opened = [&] { return count_lines("tree: edit menu", "") > menus && tree_menu_up(pid); };
  const auto holding = [&](auto&& done) {
    return [&] {
      test::send_mouse_at(0, at);
      return done();
    };
  };
  for (int tries = 0; tries < 8 && !opened(); ++tries) {
    const int seen = count_lines("hook: shift+press at ", "");
    const int pressed = count_lines("shift press at ", "");
    const int missed = count_lines("shift press at ", ": nothing to grab");
    test::send_key_state(VK_SHIFT, true);
    auto steady_since = std::chrono::steady_clock::now();
    const auto steady = [&] {
      if (!shift_down()) {
        test::send_key_state(VK_SHIFT, true);
        steady_since = std::chrono::steady_clock::now();
      }
      return std::chrono::steady_clock::now() - steady_since > SHIFT_STEADY;
    };
    test::wait_for("Shift held for a while", holding(steady), BOUND);
    test::send_mouse_at(MOUSEEVENTF_LEFTDOWN, at);
    test::send_mouse_at(MOUSEEVENTF_LEFTUP, at);
    const auto logged_click = [&] { return count_lines("hook: shift+press at ", "") > seen; };
    // No line at all: the hook saw no Shift held, and the click went on to the desktop as well.
    if (!test::wait_for("the hook's line for the Shift-click", holding(logged_click), 8s) ||
        hook_line(seen).ends_with("over snow=false")) {
      test::send_key_state(VK_SHIFT, false);
      std::this_thread::sleep_for(300ms);
      continue;
    }
    // Shift stays down until Korvel has taken the press: in the edit mode a press beside the
    // edited tree picks another one only with the Shift the frame last read, and a busy machine
    // may run no frame between the key and the click.
    const auto opening = [&] { return opened() || count_lines("tree: edit menu", "") > menus; };
    const auto answered = [&] { return opening() || count_lines("shift press at ", "") > pressed; };
    const bool took = test::wait_for("Korvel's line for the press", holding(answered), BOUND);
    test::send_key_state(VK_SHIFT, false);
    if (!took || count_lines("shift press at ", ": nothing to grab") > missed) continue;
    if (test::wait_for("the tree edit menu to open", holding(opening), BOUND)) break;
  }
  return test::wait_for("the tree edit menu with Korvel in the foreground", opened, BOUND)
         << "Korvel's press, tree and menu lines:\n" << press_and_tree_lines();
}

Rect primary_work_area() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

// A point on the body of a shown medium tree at the place fraction of the primary screen.
POINT tree_body_at(float place) {
  TreeSpec spec;
  spec.on = true;
  spec.place = {TreePlaceKind::At, place};
  const Rect area = primary_work_area();
  const Rect t = place_tree(spec, area, area.b).rect;
  return {(t.l + t.r) / 2, t.b - (t.b - t.t) / 3};
}

// Shuffle from the open menu: two up from the bottom, whether or not the greyed Remove item is
// skipped, and the menu closes.
void shuffle_from_the_menu(DWORD pid) {
  std::this_thread::sleep_for(100ms);
  for (const WORD k : {VK_UP, VK_UP, VK_RETURN}) test::send_key(k);
  ASSERT_TRUE(test::wait_for("the shuffle", [] { return test::logged("tree menu: surprise "); }, BOUND));
  ASSERT_TRUE(test::wait_for("the menu to close", [&] { return test::process_popup_menu(pid) == nullptr; }, BOUND));
}

// Esc closes the open menu, whose loop would hold the quit back; then Korvel quits as asked.
void close_the_menu_and_quit(test::TrayApp& app) {
  test::send_key(VK_ESCAPE);
  ASSERT_TRUE(test::wait_for("the menu to close", [&] { return test::process_popup_menu(app.pid) == nullptr; }, BOUND));
  PostMessageW(app.tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app.process, BOUND_MS), std::optional<DWORD>(0));
}

// korvel.exe started with the arguments on the settings text, its mouse hook in place.
::testing::AssertionResult start_korvel(test::TrayApp& app, const test::ScopedDataDir& dir, const std::string& settings,
                                        const std::wstring& args) {
  test::write_all(dir.base() / "Korvel" / "settings.txt", settings);
  if (::testing::AssertionResult started = test::start_with_tray(app, args, BOUND); !started) return started;
  return test::wait_for("the mouse hook", [] { return test::logged("mouse hook installed"); }, BOUND);
}

TEST(TreeEditApp, PickChooseFromTheMenuAndDragTheTreeIntoSettings) {
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())) << test::korvel_exe();
  test::ScopedDataDir dir;
  test::TrayApp app;
  ASSERT_TRUE(start_korvel(app, dir, "tree=1\ntree_place=0.5\n", L"--cpu --intensity 3.2 --exit-after 90"));
  const DWORD pid = app.pid;

  TreeSpec spec;
  spec.on = true;
  spec.place = {TreePlaceKind::At, 0.5f};
  const Rect area = primary_work_area();

  // A Shift-click on the tree picks it: the edit mode starts and the menu opens.
  ASSERT_TRUE(shift_click_until_menu(pid, tree_body_at(0.5f), 0));
  EXPECT_TRUE(test::logged("tree: edit mode on"));
  EXPECT_TRUE(test::logged("tree: edit menu"));

  // Frames keep running on the menu's timer: the falling snow moves on the screen while the
  // menu is open (a stopped frame would leave every pixel as it was).
  std::size_t changed = 0;
  for (int tries = 0; tries < 10 && changed == 0; ++tries) {
    const test::Screenshot before = test::take_screenshot();
    std::this_thread::sleep_for(700ms);
    const test::Screenshot after = test::take_screenshot();
    for (std::size_t i = 0; i < before.px.size(); ++i) changed += before.px[i] != after.px[i] ? 1 : 0;
  }
  EXPECT_GT(changed, 0u);
  ASSERT_NE(test::process_popup_menu(pid), nullptr);

  shuffle_from_the_menu(pid);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(settings_get("tree_needles"));

  // Where the tree stands now by settings.txt: a drop that landed short is picked up there again.
  const auto tree_now = [&] {
    TreeSpec now = spec;
    if (const auto place = settings_get("tree_place"); place == "left" || place == "right") {
      now.place = {*place == "left" ? TreePlaceKind::Left : TreePlaceKind::Right, 0};
    } else if (place) {
      now.place = {TreePlaceKind::At, std::stof(*place)};
    }
    if (const auto h = settings_get("tree_h")) now.h = std::stof(*h);
    return place_tree(now, area, area.b).rect;
  };
  // Wine applies a moved cursor a little later on a busy machine, and a late move can even come
  // after the button: every event carries its own position, and the end of a drag waits until
  // the cursor reads there, since the frames follow a held tree with the cursor.
  const auto move_cursor = [](POINT p) {
    test::send_mouse_at(0, p);
    test::wait_for("the cursor where the test put it", [&] {
      POINT now{};
      return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
    }, 5s);
  };
  // A press at `from` dragged to `to`. False when Korvel logged no press for it (a busy
  // machine's hook can miss a press that comes as the menu closes) or found nothing to grab;
  // the button then comes up where it went down.
  const auto drag = [&](POINT from, POINT to) {
    const int presses = count_lines("shift press at ", "");
    const int missed = count_lines("shift press at ", ": nothing to grab");
    move_cursor(from);
    test::send_mouse_at(MOUSEEVENTF_LEFTDOWN, from);
    const bool taken =
        test::wait_for("the press", [&] { return count_lines("shift press at ", "") > presses; }, 8s) &&
        count_lines("shift press at ", ": nothing to grab") == missed;
    if (taken) {
      const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 30;
      for (int i = 1; i < steps; ++i) {
        test::send_mouse_at(0, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        std::this_thread::sleep_for(30ms);
      }
      move_cursor(to);
      std::this_thread::sleep_for(100ms);
    }
    test::send_mouse_at(MOUSEEVENTF_LEFTUP, taken ? to : from);
    return taken;
  };

  // In the edit mode a plain press on the tree holds it; the drag to the left corner drops it there.
  TreeSpec at_left = spec;
  at_left.place = {TreePlaceKind::Left, 0};
  const Rect left = place_tree(at_left, area, area.b).rect;
  const auto at_left_now = [] { return settings_get("tree_place") == "left"; };
  for (int tries = 0; tries < 5 && !at_left_now(); ++tries) {
    const Rect r = tree_now();
    const int y = r.b - (r.b - r.t) / 3;
    if (drag({(r.l + r.r) / 2, y}, {(left.l + left.r) / 2, y})) {
      test::wait_for("tree_place=left in settings.txt", at_left_now, BOUND);
    } else {
      std::this_thread::sleep_for(300ms);
    }
  }
  ASSERT_TRUE(at_left_now()) << "tree_place=" << settings_get("tree_place").value_or("") << "; Korvel's lines:\n"
                             << press_and_tree_lines();
  // Korvel logs the drop after it has stored it.
  EXPECT_TRUE(test::wait_for("the drop's line", [] { return test::logged("tree: dragged tree 1 to h=0.26 place=Left"); },
                             BOUND));
  EXPECT_EQ(settings_get("tree"), "1");

  // Still in the edit mode, the tree's right top corner is its handle: a press there and a drag
  // upward to where a large tree's top stands makes it large. The release lands where the button
  // came up, whenever a frame reads it. A resize that stopped short is taken up at the corner
  // where the tree's top now stands.
  TreeSpec large = at_left;
  large.h = 0.36f;
  const int large_top = place_tree(large, area, area.b).rect.t;
  const auto large_now = [] { return settings_get("tree_h") == "0.36"; };
  for (int tries = 0; tries < 5 && !large_now(); ++tries) {
    const Rect r = tree_now();
    if (drag({r.r, r.t}, {r.r, large_top})) test::wait_for("tree_h=0.36 in settings.txt", large_now, 8s);
    std::this_thread::sleep_for(500ms);
  }
  ASSERT_TRUE(large_now()) << "tree_h=" << settings_get("tree_h").value_or("") << "; Korvel's lines:\n"
                           << press_and_tree_lines();
  EXPECT_TRUE(test::wait_for("the resize's line", [] { return test::logged("tree: dragged tree 1 to h=0.36 place="); },
                             BOUND));

  PostMessageW(app.tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app.process, BOUND_MS), std::optional<DWORD>(0));
}

// Where each window stands in the Z order of the whole desktop, topmost first.
std::size_t z_index(HWND window) {
  std::size_t i = 0;
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT), ++i) {
    if (w == window) return i;
  }
  return SIZE_MAX;
}

// Korvel's shown overlay windows all stand below the window.
bool overlays_below(DWORD pid, HWND window) {
  const std::size_t at = z_index(window);
  bool any = false;
  for (HWND w : test::process_windows(pid, L"KorvelOverlay")) {
    if (!IsWindowVisible(w)) continue;
    any = true;
    if (z_index(w) < at) return false;
  }
  return any;
}

// The frames that run while the menu is open put the overlays on top again once a second; the
// menu stays above them, so the tree never hides its items. A window of the test, set right
// below the menu each round and so above the overlays, shows each such re-raise when the
// overlays come above it again.
//
// Wine, on a display without a compositing manager, also raises a window whose X window is
// exposed above whatever covers it, and every frame that changes the overlay exposes it: the
// scene stands still here (no snow, a bare tree, no gust within the test's seconds), so that
// once the frame around the edited tree is drawn, only Korvel's own re-raise moves the
// overlays.
TEST(TreeEditApp, TheSnowNeverCoversTheOpenMenu) {
  test::ScopedDataDir dir;
  test::TrayApp app;
  ASSERT_TRUE(start_korvel(app, dir,
                           "snowing=0\ntree=1\ntree_place=0.5\ntree_lights=off\ntree_ornaments=none\ntree_topper=none\n",
                           L"--cpu --exit-after 90"));
  const DWORD pid = app.pid;
  ASSERT_TRUE(shift_click_until_menu(pid, tree_body_at(0.5f), 0));
  const HWND menu = test::process_popup_menu(pid);
  ASSERT_NE(menu, nullptr);

  const HWND marker = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0,
                                      4, 4, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(marker, nullptr);
  ShowWindow(marker, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(test::wait_for("the overlays below the menu", [&] { return overlays_below(pid, menu); }, BOUND));
  for (int round = 0; round < 3; ++round) {
    // A re-raise can come between placing the marker and looking (a busy machine widens that
    // gap): then the marker is placed again.
    ASSERT_TRUE(test::wait_for("the marker above the overlays", [&] {
      SetWindowPos(marker, menu, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return overlays_below(pid, marker);
    }, BOUND)) << "round " << round;
    ASSERT_TRUE(test::wait_for("a re-raise of the overlays", [&] { return !overlays_below(pid, marker); }, BOUND))
        << "round " << round;
    EXPECT_TRUE(overlays_below(pid, menu)) << "round " << round;
  }
  DestroyWindow(marker);
  EXPECT_EQ(test::process_popup_menu(pid), menu);

  // What the user sees after these seconds: the menu whole over the tree.
  test::Screenshot shot = test::take_screenshot();
  for (std::uint32_t& p : shot.px) p |= 0xFF000000u;
  test::write_picture_if_asked("tree_menu_over_its_tree.png", shot.px, shot.width, shot.height);

  close_the_menu_and_quit(app);
}

// In the edit mode the edited tree's menu comes back after a choice closed it: a press on the
// tree drags it, and a right press opens the menu again (the edit mode itself goes on until
// Done, Esc or a press beside the trees).
TEST(TreeEditApp, ARightPressBringsTheEditedTreesMenuBack) {
  test::ScopedDataDir dir;
  test::TrayApp app;
  ASSERT_TRUE(start_korvel(app, dir, "snowing=0\ntree=1\ntree_place=0.5\n", L"--cpu --exit-after 90"));
  const DWORD pid = app.pid;
  const POINT body = tree_body_at(0.5f);
  ASSERT_TRUE(shift_click_until_menu(pid, body, 0));

  shuffle_from_the_menu(pid);
  if (HasFatalFailure()) return;
  EXPECT_EQ(count_lines("tree: edit mode off", ""), 0);

  test::send_mouse_at(0, body);
  test::send_mouse_at(MOUSEEVENTF_RIGHTDOWN, body);
  test::send_mouse_at(MOUSEEVENTF_RIGHTUP, body);
  EXPECT_TRUE(test::wait_for("the menu again", [&] { return count_lines("tree: edit menu", "") == 2 && tree_menu_up(pid); },
                             BOUND))
      << "Korvel's press, tree and menu lines:\n" << press_and_tree_lines();

  close_the_menu_and_quit(app);
}

// A Shift-click on another tree while the menu is open picks that tree: the menu closes and
// opens again for it, at the cursor as the first one did. Both stand at the bottom of the
// screen, where a menu does not fit below the cursor: Wine then pushes it up until it fits
// (Windows would open it above the cursor), alike for both, so the reopened menu must stand
// to its cursor as the first one stands to its own.
TEST(TreeEditApp, TheMenuOpenedAgainForAPickedTreeStandsAtTheCursor) {
  test::ScopedDataDir dir;
  test::TrayApp app;
  // Without snow no snowball is scooped where the trees stand.
  ASSERT_TRUE(start_korvel(app, dir, "snowing=0\ntree=1\ntree_count=2\ntree_place=0.25\ntree2_place=0.75\n",
                           L"--cpu --exit-after 90"));
  const DWORD pid = app.pid;
  // The tree edited first is the last of the order, the one on the right.
  const POINT first = tree_body_at(0.75f);
  const POINT second = tree_body_at(0.25f);
  const auto menu_rect = [&] {
    RECT r{};
    GetWindowRect(test::process_popup_menu(pid), &r);
    return r;
  };
  ASSERT_TRUE(shift_click_until_menu(pid, first, 0));
  const RECT at_first = menu_rect();
  EXPECT_EQ(at_first.left, first.x);
  EXPECT_TRUE(at_first.top <= first.y && first.y <= at_first.bottom) << at_first.top << ".." << at_first.bottom;

  // The other tree is picked while the menu is open: the menu closes and opens again, and the
  // edit mode goes on. A Shift that the hook missed lets the press through, which ends the edit
  // mode instead, and the menu the next Shift-click opens is a first one again: the pick is
  // then tried on the tree that is not edited now.
  const POINT trees[] = {second, first};
  POINT picked{};
  bool reopened = false;
  for (int tries = 0; tries < 4 && !reopened; ++tries) {
    picked = trees[tries % 2];
    const int menus = count_lines("tree: edit menu", "");
    const int ended = count_lines("tree: edit mode off", "");
    ASSERT_TRUE(shift_click_until_menu(pid, picked, menus));
    reopened = count_lines("tree: edit mode off", "") == ended && count_lines("tree: edit menu", "") == menus + 1;
  }
  ASSERT_TRUE(reopened) << "Korvel's press, tree and menu lines:\n" << press_and_tree_lines();
  const RECT again = menu_rect();
  EXPECT_EQ(again.left, picked.x);
  EXPECT_EQ(again.top - picked.y, at_first.top - first.y);
  EXPECT_EQ(again.bottom - picked.y, at_first.bottom - first.y);

  close_the_menu_and_quit(app);
}

}  // namespace
}  // namespace korvel
