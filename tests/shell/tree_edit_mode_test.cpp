// The tree edit mode around its menu: the presses, Esc and a picked tree in the frame, the
// menu's run from WM_APP+2, and what the hook, the settings window and the frame do to the mode
// when they meet, with fakes for the key, EndMenu, the Win32 menu and the tray.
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
#include "sim/regions.h"
#include "sim/sim.h"
#include "support/log_lines.h"
#include "support/menu_items.h"
#include "support/scoped_data_dir.h"
#include "support/sim_frames.h"
#include "support/tree_fixture.h"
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
  bool animations_off() override { return false; }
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
    settle_tree_edit(world_, before, std::nullopt, frame_, tray_);
    world_.presses.clear();
  }

  // Counts the posts to the tray window in POSTS.
  struct CountingPoster final : TrayPoster {
    bool post(std::uintptr_t window, std::uint32_t message) override {
      EXPECT_EQ(window, TRAY);
      EXPECT_EQ(message, WM_OPEN_TREE_MENU);
      ++POSTS;
      return true;
    }
  };

  static inline std::atomic<int> POSTS{0};
  test::ScopedDataDir dir_;
  CountingPoster tray_;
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
  run_tree_menu(menu, tray_);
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
  run_tree_menu(menu, tray_);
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
  run_tree_menu(menu, tray_);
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
    run_tree_menu(menu, tray_);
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
  run_tree_menu(menu, tray_);
  EXPECT_EQ(config().trees[1].garland, Garland::Tinsel);
  EXPECT_EQ(config().trees[0].garland, Garland::None);
  EXPECT_EQ(count_logged("tree menu: pick 62"), 1);
  EXPECT_EQ(menu.refreshes, 1);
  EXPECT_TRUE(TREE_EDIT_MODE);
  EXPECT_TRUE(take_pending_trees());
}

// ---- Interleavings: the hook, the settings window, Esc, the presses and the trees meeting ----

// What happens before a frame (or, for the hook, while it runs), in its order.
enum class Act : std::uint8_t {
  HookBeside,    // the hook sees a left press on the desktop beside the trees
  SettingsEdit,  // the settings window's Edit tree button asks for the menu
  TreesOff,      // the settings window switches the trees off
  Esc,           // Esc is down while the frame reads it
  Pick,          // a captured Shift-press on the tree that is not being edited
  Miss,          // a captured press on the empty desktop, which takes nothing
};

// Where a row starts and what it brings, in the order of a frame.
struct Given {
  bool mode;                // the mode is on before, in the shell and in the World
  bool menu_open;           // the frames run on the timer of the open tree edit menu
  std::vector<Act> before;  // before the frame, in this order
  bool hook_mid;            // the hook sees a press beside the trees after the frame read the mode
};

// What the row left: the World's mode after its frame, and after one more frame with nothing in
// it and the tray window's WM_APP+2 carried out, the rest.
struct Left {
  bool world_first;    // the World's mode after the row's frame
  bool world;          // the World's mode
  bool mode;           // TREE_EDIT_MODE
  int on_lines;        // "tree: edit mode on" logged
  int off_lines;       // "tree: edit mode off" logged
  int end_menus;       // EndMenu calls of the frames
  int posts;           // WM_APP+2 posted to the tray window
  int menus;           // menus those showed
  std::size_t edited;  // the edited tree
  bool hook_takes;     // the hook then swallows a left press on the edited tree
};

struct Interleaving {
  const char* what;
  Given given;
  Left left;
};

struct NoShift final : HookSystem {
  explicit NoShift(TrayPoster& tray) : tray(tray) {}
  bool shift_held() override { return false; }
  bool own_window_at(std::int32_t, std::int32_t) override { return false; }
  void post_tree_menu() override { post_tree_menu_request(tray); }
  TrayPoster& tray;
};

class TreeEditInterleavings : public TreeEditMode {
 protected:
  // Two shown trees at the corners of one monitor, the right one edited, in a fresh World; the
  // mode on or off in the shell and the World alike, no menu, nothing posted or counted yet.
  void start(bool mode) {
    TREE_EDIT_MODE = false;
    TREE_MENU_OPEN = false;
    TREE_MENU_REOPEN = false;
    take_hook_clicks();
    take_hook_grabs();
    LEFT_CAPTURED = false;
    publish_hook_regions({}, {});
    TreeConfig c;
    c.trees.assign(2, test::bare_tree());
    c.trees[0].place = {TreePlaceKind::Left, 0};
    c.trees[1].place = {TreePlaceKind::Right, 0};
    c.order = {0, 1};
    {
      TreesGuard g;
      g.config() = c;
      g.store(std::nullopt);
    }
    world_ = test::test_world();
    frame({});
    for (const Tree& t : world_.trees) {
      ASSERT_TRUE(t.placement);
      const Rect& trunk = t.placement->trunk;
      trunks_[t.config_index] = {(trunk.l + trunk.r) / 2, (trunk.t + trunk.b) / 2};
    }
    if (mode) {
      TREE_EDIT_MODE = true;
      frame({});
    }
    frame_ = {};
    POSTS = 0;
    dispatched_ = 0;
    on_before_ = count_logged("tree: edit mode on");
    off_before_ = count_logged("tree: edit mode off");
  }

  // One running frame's tree edit work in the frame's order: the configuration it takes (the
  // trees switched off end the mode there, before it is read), the mode read with Esc, the step over the captured presses, then `mid` on the hook's
  // side, what the step left, and the regions published for the hook.
  void frame(std::vector<GrabEvent> presses, const std::function<void()>& mid = {}) {
    ShellFrame shell;
    take_tree_config(shell, frame_);
    take_hook_clicks();
    shell.pointer = std::move(presses);
    shell.tree_edit = tree_edit_input(frame_);
    FrameInput in = frames_;
    in.shell = std::move(shell);
    const bool before = world_.tree_edit_mode;
    step(world_, in);
    if (mid) mid();
    settle_tree_edit(world_, before, std::nullopt, frame_, tray_);
    publish_hook_regions(world_.grab_regions, world_.tree_edit_mode ? tree_grab_rects(world_) : std::vector<Rect>{});
  }

  void hook_beside() {
    EXPECT_FALSE(mouse_hook_event({HookButton::LeftDown, 5, 5}, hook_));
    EXPECT_FALSE(mouse_hook_event({HookButton::LeftUp, 5, 5}, hook_));
  }

  void act(Act a, std::vector<GrabEvent>& presses) {
    switch (a) {
      case Act::HookBeside: hook_beside(); break;
      case Act::SettingsEdit: request_tree_menu(tray_); break;
      case Act::TreesOff: {
        TreesGuard g;
        for (TreeSpec& t : g.config().trees) t.on = false;
        g.store(std::nullopt);
        break;
      }
      case Act::Esc: frame_.escape = true; break;
      case Act::Pick: {
        const auto [x, y] = trunks_[0];
        presses.insert(presses.end(), {{x, y, true}, {x, y, false}});
        break;
      }
      case Act::Miss: presses.insert(presses.end(), {{960, 100, true}, {960, 100, false}}); break;
    }
  }

  // The tray window carries out every WM_APP+2 posted so far; each menu shown is dismissed.
  void dispatch_posts() {
    FakeMenu menu;
    while (dispatched_ < POSTS) {
      ++dispatched_;
      run_tree_menu(menu, tray_);
    }
  }

  // A left press on the trunk of the edited tree, as the hook answers it.
  bool hook_takes_edited_tree() {
    const auto [x, y] = trunks_[config().order.back()];
    const bool taken = mouse_hook_event({HookButton::LeftDown, x, y}, hook_);
    mouse_hook_event({HookButton::LeftUp, x, y}, hook_);
    take_hook_grabs();
    take_hook_clicks();
    return taken;
  }

  test::Frames frames_ = test::Frames().rate(0).shift(true);
  NoShift hook_{tray_};
  std::pair<std::int32_t, std::int32_t> trunks_[2];
  int dispatched_ = 0;
  int on_before_ = 0;
  int off_before_ = 0;
};

TEST_F(TreeEditInterleavings, WhatMeetsInOneFrameOrBetweenTwo) {
  using enum Act;
  // given: mode, menu open, before the frame, the hook mid-frame
  // left: World after the frame; World, mode, on and off lines, EndMenus, posts, menus, edited
  // tree, the hook takes a press on it
  const Interleaving cases[] = {
      // The World keeps the mode for the rest of the frame; the next one takes the end.
      {"the hook ends the mode mid-frame",  //
       {true, false, {}, true},
       {true, false, false, 0, 1, 0, 0, 0, 1, false}},
      {"the hook ends the mode mid-frame, the menu open",  //
       {true, true, {}, true},
       {true, false, false, 0, 1, 1, 0, 0, 1, false}},
      // The press that took nothing ends the mode the request started: the menu it asked for
      // finds the mode off and does not show.
      {"a settings request in the same frame as a press that took nothing",
       {false, false, {SettingsEdit, Miss}, false},
       {false, false, false, 0, 0, 0, 1, 0, 1, false}},
      {"a settings request with the mode on, a press that took nothing",
       {true, false, {SettingsEdit, Miss}, false},
       {false, false, false, 0, 1, 0, 0, 0, 1, false}},
      {"a press that took nothing while the hook ends the mode mid-frame",
       {true, false, {Miss}, true},
       {false, false, false, 0, 1, 0, 0, 0, 1, false}},
      // The pick is kept, Esc ends the mode; an open menu closes and finds the mode off when it
      // would open again.
      {"Esc together with a pick",  //
       {true, false, {Esc, Pick}, false},
       {false, false, false, 0, 1, 0, 0, 0, 0, false}},
      {"Esc together with a pick, the menu open",  //
       {true, true, {Esc, Pick}, false},
       {false, false, false, 0, 1, 2, 1, 0, 0, false}},
      // Esc is read only while the mode is on: the pick starts it.
      {"Esc together with a pick, the mode off",  //
       {false, false, {Esc, Pick}, false},
       {true, true, true, 1, 0, 0, 1, 1, 0, true}},
      // A pick asks for the mode after the hook ended it: the mode goes on and the menu opens.
      {"a pick while the hook ends the mode mid-frame",  //
       {true, false, {Pick}, true},
       {true, true, true, 0, 0, 0, 1, 1, 0, true}},
      {"the trees switched off while the menu is open",  //
       {true, true, {TreesOff}, false},
       {false, false, false, 0, 1, 1, 0, 0, 1, false}},
      // Between frames the later of a request and the hook's end holds.
      {"a settings request, then the hook ends the mode",  //
       {false, false, {SettingsEdit, HookBeside}, false},
       {false, false, false, 0, 0, 0, 1, 0, 1, false}},
      {"the hook ends the mode, then a settings request",  //
       {true, false, {HookBeside, SettingsEdit}, false},
       {true, true, true, 0, 0, 0, 1, 1, 1, true}},
  };
  for (const Interleaving& c : cases) {
    SCOPED_TRACE(c.what);
    const Given& g = c.given;
    start(g.mode);
    bool world_first = false;
    const auto frames = [&] {
      std::vector<GrabEvent> presses;
      for (const Act a : g.before) act(a, presses);
      frame(std::move(presses), g.hook_mid ? std::function<void()>([this] { hook_beside(); }) : nullptr);
      world_first = world_.tree_edit_mode;
      frame_.escape = false;
      frame({});
    };
    if (g.menu_open) {
      FakeMenu menu;
      menu.choose = [&] {
        frames();
        return std::uint16_t{0};
      };
      run_tree_menu(menu, tray_);
      ASSERT_EQ(menu.made.size(), 1u);
    } else {
      frames();
    }
    const int menus_before = count_logged("tree: edit menu");
    dispatch_posts();
    const Left& want = c.left;
    EXPECT_EQ(world_first, want.world_first);
    EXPECT_EQ(world_.tree_edit_mode, want.world);
    EXPECT_EQ(TREE_EDIT_MODE.load(), want.mode);
    EXPECT_EQ(count_logged("tree: edit mode on") - on_before_, want.on_lines);
    EXPECT_EQ(count_logged("tree: edit mode off") - off_before_, want.off_lines);
    EXPECT_EQ(frame_.end_menus, want.end_menus);
    EXPECT_EQ(POSTS, want.posts);
    EXPECT_EQ(count_logged("tree: edit menu") - menus_before, want.menus);
    EXPECT_FALSE(TREE_MENU_OPEN);
    EXPECT_FALSE(TREE_MENU_REOPEN);
    EXPECT_EQ(config().order.back(), want.edited);
    EXPECT_EQ(hook_takes_edited_tree(), want.hook_takes);
  }
}

}  // namespace
}  // namespace korvel
