/*
 * Feeds button events to the mouse hook's decision code through a fake system and checks what is
 * swallowed, what is queued and which shared flags change. A left press is judged by the published
 * snow and tree regions, Shift, the edit mode and the window under the point. It is queued as a
 * click, and if swallowed also as a grab event, whose release is then swallowed too. Regions,
 * queues and flags are global, so the fixture resets them around each test. Taking a queue empties
 * it, so a check sees only what arrived since the last take.
 */
#include "shell/mouse_hook.h"

#include <gtest/gtest.h>

#include <optional>

#include "sim/point_in.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/shell_state.h"
#include "ui/tree_edit.h"

namespace korvel {
namespace {

// Regions include their left and top edges but not the right and bottom ones: 199 lies inside
// SNOW, 200 outside.
constexpr Rect SNOW{100, 100, 200, 200};  // a Shift region
constexpr Rect TREE{300, 300, 400, 400};  // a tree region of the edit mode
// Just a non-zero value: a HOOK_TARGET of 0 means there is no window to post the menu request to.
constexpr std::uintptr_t TRAY = 0x1234;

// Answers the hook's questions from plain fields and counts lookups and posts, so a test can also
// prove that a call was not made.
struct FakeSystem final : HookSystem {
  bool shift = false;
  bool own_window = false;
  int own_window_lookups = 0;
  int posts = 0;
  bool shift_held() override { return shift; }
  bool own_window_at(std::int32_t, std::int32_t) override {
    ++own_window_lookups;
    return own_window;
  }
  void post_tree_menu() override { ++posts; }
};

class MouseHook : public ::testing::Test {
 protected:
  // Both takes discard events left by an earlier test. The table test calls this again for each
  // row, so it must restore every global that a press can change.
  void SetUp() override {
    TREE_EDIT_MODE = false;
    TREE_MENU_OPEN = false;
    LEFT_CAPTURED = false;
    RIGHT_CAPTURED = false;
    HOOK_TARGET = TRAY;
    take_hook_clicks();
    take_hook_grabs();
    publish_hook_regions({SNOW}, {TREE});
  }
  void TearDown() override {
    HOOK_TARGET = 0;
    end_tree_edit_mode();
    reset_hook_input();
  }
  // Returns true when the event is swallowed, false when it passes on to the window below.
  bool press(HookButton button, std::int32_t x, std::int32_t y) { return mouse_hook_event({button, x, y}, sys_); }
  FakeSystem sys_;
};

// The fields swallowed and hit are separate results: with an own window over snow, a Shift press
// passes on yet is still recorded as a hit.
struct LeftCase {
  const char* what;
  bool edit_mode;
  bool shift;
  bool own_window;  // one of the program's ordinary windows lies under the point
  std::int32_t x, y;
  bool swallowed;
  bool hit;              // recorded as a Shift press over snow
  bool edit_mode_after;
};

TEST_F(MouseHook, LeftPressTable) {
  const LeftCase cases[] = {
      {"plain press over snow", false, false, false, 150, 150, false, false, false},
      {"shift over snow", false, true, false, 150, 150, true, true, false},
      {"shift outside snow", false, true, false, 250, 250, false, false, false},
      {"shift on the left/top edge", false, true, false, 100, 100, true, true, false},
      {"shift on the last pixel", false, true, false, 199, 199, true, true, false},
      {"shift on the right edge", false, true, false, 200, 150, false, false, false},
      {"shift on the bottom edge", false, true, false, 150, 200, false, false, false},
      {"tree without edit mode", false, false, false, 350, 350, false, false, false},
      {"edit mode, on a tree", true, false, false, 350, 350, true, false, true},
      {"edit mode, own window over a tree", true, false, true, 350, 350, false, false, true},
      {"edit mode, own window, shift over snow", true, true, true, 150, 150, false, true, true},
      {"edit mode, empty desktop", true, false, false, 10, 10, false, false, false},
      {"edit mode, shift over snow", true, true, false, 150, 150, true, true, true},
      {"edit mode, shift beside snow", true, true, false, 250, 250, false, false, false},
  };
  for (const LeftCase& c : cases) {
    // No row sends a release, and some rows end the edit mode, which drops the tree regions, so
    // each row needs fresh globals. The fake system is not part of that reset, hence the counter
    // set to 0 below.
    SetUp();
    TREE_EDIT_MODE = c.edit_mode;
    sys_.shift = c.shift;
    sys_.own_window = c.own_window;
    sys_.own_window_lookups = 0;
    EXPECT_EQ(press(HookButton::LeftDown, c.x, c.y), c.swallowed) << c.what;
    // A left press is recorded whether it was swallowed or not.
    EXPECT_EQ(take_hook_clicks(), (std::vector<MouseClick>{{c.x, c.y, c.shift, c.hit}})) << c.what;
    std::vector<GrabEvent> grabs_wanted;
    if (c.swallowed) grabs_wanted.push_back({c.x, c.y, true});
    EXPECT_EQ(take_hook_grabs(), grabs_wanted) << c.what;
    EXPECT_EQ(LEFT_CAPTURED.load(), c.swallowed) << c.what;
    EXPECT_EQ(TREE_EDIT_MODE.load(), c.edit_mode_after) << c.what;
    // Leaving the edit mode forgets the trees; staying keeps them.
    EXPECT_EQ(hit_scene_regions(350, 350), !c.edit_mode || c.edit_mode_after) << c.what;
    // The window under the point is looked up only in the edit mode.
    EXPECT_EQ(sys_.own_window_lookups, c.edit_mode ? 1 : 0) << c.what;
  }
}

// The bare rule without any globals. Outside the edit mode only a Shift hit swallows. In it, an
// own window lets the press through, a tree or a Shift hit swallows it, and anything else ends the
// mode while the press still reaches its target.
TEST(MouseHookDecision, PureTable) {
  using enum LeftPress;
  // edit mode, over own window, scene hit, shift, shift hit
  EXPECT_EQ(decide_left_press(false, false, false, false, false), Pass);
  EXPECT_EQ(decide_left_press(false, false, false, false, true), Pass);  // hit needs Shift
  EXPECT_EQ(decide_left_press(false, false, true, false, false), Pass);
  EXPECT_EQ(decide_left_press(false, false, false, true, true), Swallow);
  EXPECT_EQ(decide_left_press(true, true, true, true, true), Pass);
  EXPECT_EQ(decide_left_press(true, false, true, false, false), Swallow);
  EXPECT_EQ(decide_left_press(true, false, false, true, true), Swallow);
  // Shift alone does not keep the edit mode alive; it has to hit snow.
  EXPECT_EQ(decide_left_press(true, false, false, true, false), EndEditModeAndPass);
  EXPECT_EQ(decide_left_press(true, false, false, false, false), EndEditModeAndPass);
}

TEST_F(MouseHook, ACapturedPressSwallowsExactlyOneRelease) {
  sys_.shift = true;
  EXPECT_TRUE(press(HookButton::LeftDown, 150, 150));
  sys_.shift = false;
  // With Shift up this double click passes, but it leaves the earlier capture in place, so the
  // next release is still swallowed.
  EXPECT_FALSE(press(HookButton::LeftDoubleClick, 150, 150));
  EXPECT_TRUE(press(HookButton::LeftUp, 900, 5));  // wherever it happens
  // The first release cleared the capture, so this one passes and adds no grab event.
  EXPECT_FALSE(press(HookButton::LeftUp, 900, 5));
  EXPECT_EQ(take_hook_grabs(), (std::vector<GrabEvent>{{150, 150, true}, {900, 5, false}}));
  EXPECT_TRUE(take_hook_grabs().empty());
}

TEST_F(MouseHook, APauseBetweenPressAndReleaseLetsTheReleasePass) {
  sys_.shift = true;
  EXPECT_TRUE(press(HookButton::LeftDown, 150, 150));
  // The reset drops the capture, the queued grab events and the Shift regions together, so the
  // release below passes and the press grab is gone as well.
  reset_hook_input();
  EXPECT_FALSE(press(HookButton::LeftUp, 150, 150));
  EXPECT_TRUE(take_hook_grabs().empty());
  EXPECT_FALSE(hit_shift_regions(150, 150));
  EXPECT_FALSE(press(HookButton::LeftDown, 150, 150));  // no Shift regions until the next frame
}

TEST_F(MouseHook, AtMost64PressesWaitButEveryPressIsStillDecided) {
  sys_.shift = true;
  int swallowed = 0;
  // The y values run from 100 to 169, all inside SNOW, so each of the 70 presses is a hit.
  for (int i = 0; i < 70; ++i) {
    swallowed += press(HookButton::LeftDown, 150, 100 + i) ? 1 : 0;
    press(HookButton::LeftUp, 150, 100 + i);
  }
  const auto clicks = take_hook_clicks();
  ASSERT_EQ(clicks.size(), HOOK_CLICKS_MAX);
  // The oldest 64 are kept and later ones dropped: the last one kept has i = 63, so y = 163.
  EXPECT_EQ(clicks.back(), (MouseClick{150, 163, true, true}));
  EXPECT_EQ(swallowed, 70);
  // Grab events have a larger limit of their own: 70 presses and 70 releases all fit.
  EXPECT_EQ(take_hook_grabs().size(), 140u);
}

// While no frame takes them, the grab events fill up; a press is swallowed only with room for
// itself and its release, so none is ever swallowed without its release reaching the frame.
TEST_F(MouseHook, APressWithoutRoomForItsReleasePassesOn) {
  sys_.shift = true;
  // Leaves exactly two free places, provided the limit is even. With a limit of 8, i would take 0,
  // 2 and 4 and queue six events.
  for (std::size_t i = 0; i + 2 < HOOK_GRABS_MAX; i += 2) {
    ASSERT_TRUE(press(HookButton::LeftDown, 150, 150));
    ASSERT_TRUE(press(HookButton::LeftUp, 150, 150));
  }
  press(HookButton::RightDown, 150, 150);  // not a grab event
  EXPECT_TRUE(press(HookButton::LeftDown, 150, 150));
  EXPECT_FALSE(press(HookButton::LeftDown, 160, 160));  // a second press, no room for its release
  // The refused second press did not disturb the first one's capture, so this release is swallowed
  // and fills the last place.
  EXPECT_TRUE(press(HookButton::LeftUp, 150, 150));
  EXPECT_FALSE(press(HookButton::LeftDown, 170, 170));
  EXPECT_FALSE(LEFT_CAPTURED);
  EXPECT_FALSE(press(HookButton::LeftUp, 170, 170));
  const std::vector<GrabEvent> grabs = take_hook_grabs();
  ASSERT_EQ(grabs.size(), HOOK_GRABS_MAX);
  // The last event is the release of the first press, so the refused presses at 160 and 170 left
  // nothing behind.
  EXPECT_EQ(grabs.back(), (GrabEvent{150, 150, false}));

  // Taken by a frame, the room is back.
  EXPECT_TRUE(press(HookButton::LeftDown, 170, 170));
  EXPECT_TRUE(press(HookButton::LeftUp, 170, 170));
}

TEST_F(MouseHook, RightPressOnATreeOpensTheMenuOnce) {
  EXPECT_FALSE(press(HookButton::RightDown, 350, 350));  // edit mode off
  EXPECT_FALSE(press(HookButton::RightUp, 350, 350));
  EXPECT_EQ(sys_.posts, 0);

  TREE_EDIT_MODE = true;
  EXPECT_FALSE(press(HookButton::RightDown, 10, 10));  // not on a tree
  EXPECT_TRUE(TREE_EDIT_MODE.load());                  // a right press never ends the mode
  EXPECT_TRUE(press(HookButton::RightDown, 350, 350));
  EXPECT_EQ(sys_.posts, 1);
  // The release is swallowed away from the tree too, because the capture decides and not the
  // position. The second one finds no capture and passes.
  EXPECT_TRUE(press(HookButton::RightUp, 10, 10));
  EXPECT_FALSE(press(HookButton::RightUp, 10, 10));

  TREE_MENU_OPEN = true;
  // While the menu is open, a press on a tree is still swallowed but posts nothing, so the count
  // stays at 1.
  EXPECT_TRUE(press(HookButton::RightDown, 350, 350));
  EXPECT_TRUE(press(HookButton::RightUp, 350, 350));
  EXPECT_EQ(sys_.posts, 1);

  TREE_MENU_OPEN = false;
  sys_.own_window = true;
  EXPECT_FALSE(press(HookButton::RightDown, 350, 350));
  EXPECT_FALSE(press(HookButton::RightUp, 350, 350));

  sys_.own_window = false;
  HOOK_TARGET = 0;  // no tray window yet: swallowed, nothing posted
  EXPECT_TRUE(press(HookButton::RightDown, 350, 350));
  EXPECT_EQ(sys_.posts, 1);
  // Right presses leave neither click records nor grab events, swallowed or not.
  EXPECT_TRUE(take_hook_clicks().empty());
  EXPECT_TRUE(take_hook_grabs().empty());
}

TEST_F(MouseHook, TheFrameLogsOnlyShiftPresses) {
  test::ScopedDataDir dir;
  press(HookButton::LeftDown, 150, 150);
  sys_.shift = true;
  press(HookButton::LeftDown, 150, 150);
  press(HookButton::LeftDown, -5, 250);
  // Empties the queue and logs only the clicks made with Shift, so three presses give two lines. A
  // negative x is an ordinary position on a monitor left of the primary.
  drain_hook_clicks();
  EXPECT_TRUE(take_hook_clicks().empty());
  EXPECT_EQ(test::log_texts(), (std::vector<std::string>{"hook: shift+press at (150,150) over snow=true",
                                                         "hook: shift+press at (-5,250) over snow=false"}));
}

TEST(MouseHookRegions, EmptyListHoldsNoPoint) {
  EXPECT_FALSE(point_in_any({}, 0, 0));
  const Rect empty{5, 5, 5, 5};
  // A rectangle without area holds not even its own corner, since 5 is not less than its right
  // edge of 5.
  EXPECT_FALSE(point_in_any({empty}, 5, 5));
}

}  // namespace
}  // namespace korvel
