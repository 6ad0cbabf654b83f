// A Shift-press on a snow pile, the whole way: the step publishes its grab regions, the mouse
// hook swallows the press over them and queues it, the frame's press procedure scoops a ball,
// the ball follows the cursor through the steps, and the queued release lets it fall.
#include <gtest/gtest.h>

#include "sim/figures.h"
#include "sim/point_in.h"
#include "sim/press.h"
#include "sim/sim.h"
#include "support/sim_frames.h"
#include "ui/shell_state.h"
#include "ui/tree_edit.h"
#include "shell/mouse_hook.h"

namespace korvel {
namespace {

using test::Frames;

struct ShiftHeld final : HookSystem {
  bool shift_held() override { return true; }
  bool own_window_at(std::int32_t, std::int32_t) override { return false; }
  void post_tree_menu() override {}
};

class ScoopThroughHook : public ::testing::Test {
 protected:
  void SetUp() override {
    TREE_EDIT_MODE = false;
    LEFT_CAPTURED = false;
    take_hook_clicks();
    take_hook_grabs();
  }
  void TearDown() override {
    end_tree_edit_mode();
    publish_hook_regions({}, {});
    reset_hook_input();
  }
  // The frame's part after the hook: the captured presses and releases, in order.
  void handle_grabs(World& w) {
    for (const GrabEvent& g : take_hook_grabs()) {
      if (g.pressed) {
        pressed_ok = press_at(w, static_cast<float>(g.x), static_cast<float>(g.y));
      } else {
        release_held(w);
      }
    }
  }
  bool pressed_ok = false;
};

TEST_F(ScoopThroughHook, AShiftPressOnAPileScoopsABallThatFollowsTheCursor) {
  World w = test::test_world();
  FrameInput in = Frames().rate(0).cursor(801, 1035);
  step(w, in);
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), 12.0f);
  step(w, in);
  publish_hook_regions(w.grab_regions, {});

  ShiftHeld sys;
  EXPECT_FALSE(mouse_hook_event({HookButton::LeftDown, 801, 700}, sys));  // over no snow: the desktop's
  EXPECT_TRUE(take_hook_grabs().empty());
  LEFT_CAPTURED = false;
  EXPECT_TRUE(mouse_hook_event({HookButton::LeftDown, 801, 1035}, sys));  // over the pile: swallowed
  handle_grabs(w);
  ASSERT_TRUE(pressed_ok);
  ASSERT_TRUE(w.held);
  const std::uint32_t ball = w.held->figure_id;

  for (int i = 0; i < 30; ++i) step(w, Frames().rate(0).cursor(801, 1035.0f - 10 * static_cast<float>(i)));
  for (int i = 0; i < 30; ++i) step(w, Frames().rate(0).cursor(801, 745));  // it catches up
  const Figure& f = *find_figure(w, ball);
  EXPECT_NEAR(f.x, 801, 1);
  EXPECT_NEAR(f.y, 745, 2);
  publish_hook_regions(w.grab_regions, {});
  EXPECT_TRUE(point_in_any(w.grab_regions, 801, 745));  // the held ball is a region

  EXPECT_TRUE(mouse_hook_event({HookButton::LeftUp, 801, 745}, sys));  // its release is swallowed too
  handle_grabs(w);
  EXPECT_FALSE(w.held);
  for (int i = 0; i < 90; ++i) step(w, Frames().rate(0).cursor(300, 300));
  EXPECT_EQ(find_figure(w, ball)->state, FigureState::Grouped);  // fell and settled on the snow
}

}  // namespace
}  // namespace korvel
