// The tree edit mode around its menu: the presses, Esc and a picked tree in the frame, and the
// menu's run from WM_APP+2, with fakes for the key, EndMenu, the Win32 menu and the tray.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/i18n.h"
#include "core/settings.h"
#include "sim/press.h"
#include "sim/sim.h"
#include "support/log_lines.h"
#include "support/menu_items.h"
#include "support/scoped_data_dir.h"
#include "tree/tree_config.h"
#include "ui/shell_state.h"
#include "ui/tree_edit.h"
#include "ui/tree_menu.h"
#include "shell/frame_trees.h"
#include "shell/mouse_hook.h"

namespace korvel {
namespace {

constexpr std::uintptr_t TRAY = 0x77;
constexpr Rect TREE_REGION{300, 300, 400, 400};

struct FakeFrame final : TreeEditSystem {
  bool escape = false;
  int end_menus = 0;
  int refreshes = 0;
  bool escape_down() override { return escape; }
  void end_menu() override { ++end_menus; }
  void settings_refresh() override { ++refreshes; }
};

struct FakeMenu final : TreeMenuSystem {
  bool can_make = true;
  std::vector<std::vector<MenuItem>> made;     // the items of every menu made
  std::vector<bool> open_while_tracked;        // TREE_MENU_OPEN inside each track
  std::function<std::uint16_t()> choose = [] { return std::uint16_t{0}; };
  int refreshes = 0;
  bool make_menu(const std::vector<MenuItem>& items) override {
    if (can_make) made.push_back(items);
    return can_make;
  }
  std::uint16_t track_menu() override {
    open_while_tracked.push_back(TREE_MENU_OPEN.load());
    return choose();
  }
  void settings_refresh() override { ++refreshes; }
};

using test::find_id;

int count_logged(std::string_view text) {
  int n = 0;
  for (const std::string& line : test::log_texts()) n += line == text ? 1 : 0;
  return n;
}

class TreeEditMode : public ::testing::Test {
 protected:
  void SetUp() override {
    TREE_EDIT_MODE = false;
    TREE_MENU_OPEN = false;
    TREE_MENU_REOPEN = false;
    HOOK_TARGET = TRAY;
    POSTS = 0;
    saved_poster_ = TRAY_POSTER.exchange(&count_post);
    // Two shown trees, the second one edited: fir and storybook, medium and large.
    TreeConfig c;
    c.trees.assign(2, TreeSpec{});
    for (TreeSpec& t : c.trees) t.on = true;
    c.trees[1].style = TreeStyle::Storybook;
    c.trees[1].h = 0.36f;
    c.order = {0, 1};
    set_config(c);
    take_pending_trees();
  }
  void TearDown() override {
    TRAY_POSTER = saved_poster_;
    HOOK_TARGET = 0;
    TREE_MENU_OPEN = false;
    TREE_MENU_REOPEN = false;
    end_tree_edit_mode();
    // The next test of this exe finds the configuration unread, as a fresh process does.
    set_config(TreeConfig{});
    take_pending_trees();
    std::lock_guard lock(TREES.lock);
    TREES.config.reset();
  }

  static void set_config(const TreeConfig& c) {
    TreesGuard g;
    g.config() = c;
  }
  static TreeConfig config() { return load_trees(); }

  // The edit mode on, as the World saw it in the last frame, with its regions published.
  void edit_mode_on() {
    TREE_EDIT_MODE = true;
    world_.tree_edit_mode = true;
    publish_hook_regions({}, {TREE_REGION});
  }

  // One frame around the presses set in the World: the step takes the mode from the shell's
  // reading and the presses, and the shell carries out what the step left.
  void settle() {
    const bool before = world_.tree_edit_mode;
    world_.tree_edit_mode = next_tree_edit_mode(tree_edit_input(frame_), world_.presses, world_.picked_tree.has_value());
    settle_tree_edit(world_, before, std::nullopt, frame_);
    world_.presses.clear();
  }

  static bool count_post(std::uintptr_t window, std::uint32_t message) {
    EXPECT_EQ(window, TRAY);
    EXPECT_EQ(message, WM_OPEN_TREE_MENU);
    ++POSTS;
    return true;
  }

  static inline std::atomic<int> POSTS{0};
  test::ScopedDataDir dir_;
  TrayPoster saved_poster_ = nullptr;
  World world_ = new_world(3, 1);
  FakeFrame frame_;
};

// Esc ends the mode in the frame that sees it down: the World follows in the same frame, the
// line is logged once, and an open menu is closed for good (it does not come back).
TEST_F(TreeEditMode, EscEndsTheModeInTheSameFrameAndClosesAnOpenMenu) {
  struct Case {
    const char* what;
    bool escape;
    bool menu_open;
    bool mode_after;
    int off_lines;
    int end_menus;
  };
  const Case cases[] = {
      {"Esc, no menu", true, false, false, 1, 0},
      {"Esc with the menu open", true, true, false, 1, 1},
      {"no Esc, menu open", false, true, true, 0, 0},
      {"no Esc", false, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int off_before = count_logged("tree: edit mode off");
    edit_mode_on();
    TREE_MENU_OPEN = c.menu_open;
    frame_ = {};
    frame_.escape = c.escape;
    settle();
    EXPECT_EQ(TREE_EDIT_MODE.load(), c.mode_after);
    EXPECT_EQ(world_.tree_edit_mode, c.mode_after);
    EXPECT_EQ(count_logged("tree: edit mode off") - off_before, c.off_lines);
    EXPECT_EQ(frame_.end_menus, c.end_menus);
    EXPECT_FALSE(TREE_MENU_REOPEN);
    // The hook takes no more presses on the trees once the mode has ended.
    EXPECT_EQ(hit_scene_regions(350, 350), c.mode_after);
    EXPECT_EQ(POSTS, 0);

    // The next frame, Esc still held: nothing more happens.
    settle();
    EXPECT_EQ(count_logged("tree: edit mode off") - off_before, c.off_lines);
    EXPECT_EQ(frame_.end_menus, c.end_menus);
  }
  EXPECT_EQ(count_logged("tree: edit mode on"), 0);
}

// The mode changed elsewhere (the menu's Done, the hook, a tree request) is logged and taken by
// the next frame once; an end while the menu is open closes it.
TEST_F(TreeEditMode, AModeChangedElsewhereIsLoggedOnceByTheNextFrame) {
  TREE_EDIT_MODE = true;
  settle();
  settle();
  EXPECT_TRUE(world_.tree_edit_mode);
  EXPECT_EQ(count_logged("tree: edit mode on"), 1);

  TREE_MENU_OPEN = true;
  end_tree_edit_mode();
  settle();
  EXPECT_FALSE(world_.tree_edit_mode);
  EXPECT_EQ(count_logged("tree: edit mode off"), 1);
  EXPECT_EQ(frame_.end_menus, 1);
  EXPECT_FALSE(TREE_MENU_REOPEN);
}

// After the step each press is logged in its order, and one that took nothing while the mode is
// on ends it, so that the World leaves the mode in the frame of the press.
TEST_F(TreeEditMode, APressThatTookNothingEndsTheModeInItsOwnFrame) {
  edit_mode_on();
  world_.presses = {{310, 320, true}, {20, 30, false}};
  settle();
  EXPECT_FALSE(TREE_EDIT_MODE);
  EXPECT_FALSE(world_.tree_edit_mode);
  EXPECT_FALSE(hit_scene_regions(350, 350));
  const std::vector<std::string> lines = test::log_texts();
  const std::vector<std::string> expected{"shift press at (310,320): grabbed or scooped a snowball",
                                          "shift press at (20,30): nothing to grab", "tree: edit mode off"};
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), expected);

  // With the mode off a press that took nothing is only logged.
  world_.presses = {{20, 30, false}};
  settle();
  EXPECT_EQ(count_logged("shift press at (20,30): nothing to grab"), 2);
  EXPECT_EQ(count_logged("tree: edit mode off"), 1);
}

// A tree picked with the mode off starts it: the edited tree changes, the menu is asked for once
// through the tray window, and the mode is logged on in the same frame.
TEST_F(TreeEditMode, APickedTreeStartsTheModeAndAsksForTheMenuOnce) {
  world_.picked_tree = 0;
  settle();
  EXPECT_FALSE(world_.picked_tree);
  EXPECT_EQ(config().order.back(), 0u);
  EXPECT_EQ(settings_get("tree_order"), "2,1");
  EXPECT_TRUE(world_.tree_edit_mode);
  EXPECT_EQ(count_logged("tree: edit mode on"), 1);
  EXPECT_EQ(POSTS, 1);
  EXPECT_EQ(frame_.end_menus, 0);
  EXPECT_FALSE(TREE_MENU_REOPEN);
  EXPECT_EQ(frame_.refreshes, 1);
}

// A tree picked while the menu is open: the frame closes the menu with the reopen flag set, and
// the menu's end posts WM_APP+2 again, which opens it for the picked tree.
TEST_F(TreeEditMode, PickingATreeWhileTheMenuIsOpenOpensItAgainForThePickedTree) {
  edit_mode_on();
  FakeMenu menu;
  int frames = 0;
  menu.choose = [&] {
    // A frame on the menu's timer, while it is tracked, takes the press on tree 1.
    if (frames++ == 0) {
      world_.picked_tree = 0;
      settle();
    }
    return std::uint16_t{0};
  };
  run_tree_menu(menu);
  ASSERT_EQ(menu.made.size(), 1u);
  EXPECT_EQ(frame_.end_menus, 1);
  EXPECT_FALSE(TREE_MENU_OPEN);
  EXPECT_FALSE(TREE_MENU_REOPEN);
  // The mode was on, so the pick itself posts nothing: the one post is the menu's reopening.
  EXPECT_EQ(POSTS, 1);
  EXPECT_TRUE(TREE_EDIT_MODE);
  EXPECT_EQ(count_logged("tree: edit mode off"), 0);

  // The first menu showed the tree edited before: storybook, large.
  const std::vector<MenuItem>& before = menu.made[0];
  ASSERT_NE(find_id(before, 152), nullptr);
  EXPECT_TRUE(find_id(before, 152)->checked);
  EXPECT_EQ(before.front().text, std::string(tr(tree_size_key(0.36f))));

  // The tray window gets the posted WM_APP+2: the menu opens again, for the picked fir.
  run_tree_menu(menu);
  ASSERT_EQ(menu.made.size(), 2u);
  const std::vector<MenuItem>& after = menu.made[1];
  EXPECT_TRUE(find_id(after, 150)->checked);
  EXPECT_FALSE(find_id(after, 152)->checked);
  EXPECT_EQ(after.front().text, std::string(tr(tree_size_key(0.26f))));
  EXPECT_EQ(POSTS, 1);
  EXPECT_EQ(count_logged("tree: edit menu"), 2);
  // Both menus were dismissed: nothing was carried out.
  EXPECT_EQ(menu.refreshes, 0);
}

// Esc while the menu is open: the frame on the menu's timer ends the mode and closes the menu,
// which does not come back.
TEST_F(TreeEditMode, EscWhileTheMenuIsOpenClosesItForGood) {
  edit_mode_on();
  FakeMenu menu;
  menu.choose = [&] {
    frame_.escape = true;
    settle();
    return std::uint16_t{0};
  };
  run_tree_menu(menu);
  EXPECT_EQ(frame_.end_menus, 1);
  EXPECT_FALSE(TREE_EDIT_MODE);
  EXPECT_EQ(count_logged("tree: edit mode off"), 1);
  EXPECT_EQ(POSTS, 0);
  EXPECT_FALSE(TREE_MENU_OPEN);
}

// WM_APP+2 shows a menu only while the mode is on, the trees are on and no menu is open; a menu
// that is not shown logs nothing and refreshes nothing.
TEST_F(TreeEditMode, TheMenuOpensOnlyInTheModeWithTheTreesOnAndNoMenuOpen) {
  struct Case {
    const char* what;
    bool edit_mode;
    bool trees_on;
    bool menu_open;
    bool can_make;
    bool shown;
  };
  const Case cases[] = {
      {"mode on, trees on", true, true, false, true, true},
      {"trees off", true, false, false, true, false},
      {"mode off", false, true, false, true, false},
      {"a menu already open", true, true, true, true, false},
      {"no menu could be made", true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TreeConfig cfg = config();
    for (TreeSpec& t : cfg.trees) t.on = c.trees_on;
    set_config(cfg);
    const int menus_before = count_logged("tree: edit menu");
    TREE_EDIT_MODE = c.edit_mode;
    TREE_MENU_OPEN = c.menu_open;
    FakeMenu menu;
    menu.can_make = c.can_make;
    menu.choose = [] { return TREE_DONE; };
    run_tree_menu(menu);
    EXPECT_EQ(menu.open_while_tracked, c.shown ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_EQ(count_logged("tree: edit menu") - menus_before, c.shown ? 1 : 0);
    EXPECT_EQ(menu.refreshes, c.shown ? 1 : 0);
    // Only Done from a shown menu ends the mode.
    EXPECT_EQ(TREE_EDIT_MODE.load(), c.edit_mode && !c.shown);
    EXPECT_EQ(TREE_MENU_OPEN.load(), c.menu_open);
    TREE_MENU_OPEN = false;
  }
  EXPECT_EQ(POSTS, 0);
  // Done writes nothing.
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
}

// A choice from the menu is carried out on the edited tree, saved, and shown in the settings
// window.
TEST_F(TreeEditMode, AChoiceIsCarriedOutSavedAndRefreshed) {
  edit_mode_on();
  FakeMenu menu;
  menu.choose = [] { return std::uint16_t{TREE_CHOICE_FIRST + 10 * 6 + 2}; };  // tinsel
  run_tree_menu(menu);
  EXPECT_EQ(config().trees[1].garland, Garland::Tinsel);
  EXPECT_EQ(config().trees[0].garland, Garland::None);
  EXPECT_EQ(count_logged("tree menu: pick 62"), 1);
  EXPECT_EQ(menu.refreshes, 1);
  EXPECT_TRUE(TREE_EDIT_MODE);
  EXPECT_TRUE(take_pending_trees());
}

}  // namespace
}  // namespace korvel
