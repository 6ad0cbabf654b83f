#include "sim/press.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/holding.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"
#include "support/tree_fixture.h"

namespace korvel {
namespace {

TEST(PressAt, TakesWhatTheCursorMayHoldInItsOrder) {
  World w = new_world(3, 1);
  const std::uint32_t ball = test::add_ball(w, 300, 300, 10);
  test::add_group(w, {ball}, SupportKind::Ground, 300);
  EXPECT_TRUE(press_at(w, 312, 300));  // within 4 px of the edge
  ASSERT_TRUE(w.held);
  EXPECT_EQ(w.held->figure_id, ball);
  // Holding already counts as a success and changes nothing.
  EXPECT_TRUE(press_at(w, 900, 900));
  EXPECT_EQ(w.held->figure_id, ball);
  release_held(w);
  EXPECT_FALSE(press_at(w, 900, 900));  // nothing there
  EXPECT_EQ(press_line(900, 900, false), "shift press at (900,900): nothing to grab");
  EXPECT_EQ(press_line(1, 2, true), "shift press at (1,2): grabbed or scooped a snowball");
}

TEST(PressAt, EditModeTakesTheTreeByItsCornerOrBodyAndPicksOnlyWithShiftElsewhere) {
  const Rect area{0, 0, 1920, 1040};
  World w = new_world(3, 1);
  w.trees.push_back(test::placed_tree(2, area));
  w.tree_edit_mode = true;
  const Rect r = w.trees[0].placement->rect;

  EXPECT_TRUE(press_at(w, static_cast<float>(r.r) - 3, static_cast<float>(r.t) + 2));
  EXPECT_EQ(w.held_tree.held_tree_item, 2);
  EXPECT_EQ(w.held_tree.handle, 1);
  EXPECT_EQ(w.held_tree.corner, 1);
  EXPECT_EQ(w.held_tree.offset, (Vec2{3, -2}));
  EXPECT_EQ(w.held_tree.captured_spec, w.trees[0].spec);
  release_held(w);
  EXPECT_EQ(w.tree_drop.index, -1);  // nothing changed

  const float mid = (static_cast<float>(r.l) + static_cast<float>(r.r)) / 2;
  EXPECT_TRUE(press_at(w, mid + 10, static_cast<float>(r.b) - 20));
  EXPECT_EQ(w.held_tree.handle, 0);
  EXPECT_EQ(w.held_tree.offset, (Vec2{-10, 0}));
  release_held(w);

  // Outside the tree's regions only a Shift-press picks, and a scoop is never tried.
  const std::uint32_t ball = test::add_ball(w, 200, 200, 10);
  test::add_group(w, {ball}, SupportKind::Ground, 200);
  EXPECT_FALSE(press_at(w, 200, 200));
  EXPECT_FALSE(w.held);
  w.tree_edit_mode = false;
  EXPECT_TRUE(press_at(w, 200, 200));
  EXPECT_TRUE(w.held);
}

// The mode after a frame's presses: a press that took nothing ends it, a pick starts it, Esc
// ends it, in that order, from the mode the shell read before them.
TEST(NextTreeEditMode, PressesThenThePickThenEsc) {
  struct Case {
    const char* what;
    bool mode;
    bool escape;
    std::vector<bool> took;
    bool picked;
    bool after;
  };
  const Case cases[] = {
      {"on, nothing happens", true, false, {}, false, true},
      {"off, nothing happens", false, false, {}, false, false},
      {"on, every press took something", true, false, {true, true}, false, true},
      {"on, one press took nothing", true, false, {true, false, true}, false, false},
      {"off, a pick", false, false, {true}, true, true},
      {"on, a press beside the trees, then a pick", true, false, {false, true}, true, true},
      {"on, Esc", true, true, {}, false, false},
      {"a pick with Esc held", true, true, {true}, true, false},
  };
  for (const Case& c : cases) {
    std::vector<PressOutcome> presses;
    for (const bool took : c.took) presses.push_back({10, 20, took});
    EXPECT_EQ(next_tree_edit_mode({c.mode, c.escape}, presses, c.picked), c.after) << c.what;
  }
}

}  // namespace
}  // namespace korvel
