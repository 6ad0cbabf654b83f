#include "sim/tree_hold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/figures.h"
#include "sim/press.h"
#include "sim/tree_world.h"
#include "support/tree_fixture.h"
#include "tree/tree_config.h"
#include "tree/tree_place.h"
#include "shell/frame_trees.h"

namespace korvel {
namespace {

const Rect AREA{0, 0, 1920, 1040};

TEST(SnapTreeHeight, ClampsThenSnapsToTheThreeSizes) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {0.9f, 0.6f},       {0.05f, 0.12f},     {0.2705f, 0.26f},   {0.2721f, 0.2721f}, {0.1685f, 0.18f},
      {0.1679f, 0.1679f}, {0.372f, 0.36f},    {0.3721f, 0.3721f}, {0.5f, 0.5f},
  };
  for (const Case& c : cases) EXPECT_EQ(snap_tree_height(c.in), c.out) << c.in;
  EXPECT_EQ(snap_tree_height(std::numeric_limits<float>::quiet_NaN()), 0.26f);
}

// A medium tree on a 1920 px area is 194 px wide; at the left corner its left edge is at 58
// (3 % of the width), at the right corner at 1668. 1 % of the width is 19.2 px.
TEST(SnapTreePlace, CornersWithinOnePercentElseTheCentresFraction) {
  TreeSpec spec;
  struct Case {
    float centre;
    TreePlace place;
  };
  const Case cases[] = {
      {155, {TreePlaceKind::Left, 0}},            // exactly the corner
      {174, {TreePlaceKind::Left, 0}},            // 19 px right of it
      {136, {TreePlaceKind::Left, 0}},            // 19 px left of it
      {175, {TreePlaceKind::At, 175.0f / 1920}},  // 20 px: a fraction
      {1765 - 19, {TreePlaceKind::Right, 0}},
      {960, {TreePlaceKind::At, 0.5f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snap_tree_place(spec, AREA, AREA.b, c.centre), c.place) << c.centre;
  }
}

TEST(SnapTreePlace, ACentreOffTheMonitorIsClampedOntoItAndANarrowAreaCentresTheTree) {
  TreeSpec spec;
  for (const float centre : {-5000.0f, 99999.0f, -std::numeric_limits<float>::infinity()}) {
    spec.place = snap_tree_place(spec, AREA, AREA.b, centre);
    const Rect r = place_tree(spec, AREA, AREA.b).rect;
    EXPECT_GE(r.l, AREA.l) << centre;
    EXPECT_LE(r.r, AREA.r) << centre;
  }
  // Narrower than the tree, or no width at all: never a division by zero. The tree stands where
  // the placement puts a tree wider than its area, on the left side.
  for (const Rect& narrow : {Rect{0, 0, 100, 1040}, Rect{500, 0, 500, 1040}}) {
    TreeSpec s;
    s.place = snap_tree_place(s, narrow, narrow.b, 3000);
    EXPECT_FALSE(std::isnan(s.place.at));
    EXPECT_EQ(place_tree(s, narrow, narrow.b).rect.l, narrow.l);
  }
  const TreePlace nan_centre = snap_tree_place(TreeSpec{}, AREA, AREA.b, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(std::isnan(nan_centre.at));
}

class HeldTreeTest : public ::testing::Test {
 protected:
  HeldTreeTest() : w(new_world(3, 1)) {
    Tree t = test::placed_tree(0, AREA);
    t.area = AREA;
    t.base_y = AREA.b;
    w.trees.push_back(t);
    w.tree_edit_mode = true;
  }
  Tree& tree() { return w.trees.back(); }
  Rect rect() { return tree().placement->rect; }
  // What keep_tree_placement does for a tree whose placement was dropped.
  void place_again() {
    if (!tree().placement) tree().placement = place_tree(tree().spec, AREA, AREA.b);
  }
  void follow(std::optional<Vec2> cursor, std::span<const DesktopWindow> windows = {},
              std::optional<std::uint64_t> stand = std::nullopt) {
    follow_held_tree(w, cursor, windows, stand);
    place_again();
  }
  World w;
};

TEST_F(HeldTreeTest, ResizeByTheRightCornerKeepsTheLeftEdgeAndSnapsOnRelease) {
  const Rect start = rect();
  ASSERT_TRUE(press_at(w, static_cast<float>(start.r) - 3, static_cast<float>(start.t) + 2));
  ASSERT_EQ(w.held_tree.handle, 1);
  follow(Vec2{static_cast<float>(start.r), -5000});  // far above the work area
  EXPECT_EQ(tree().spec.h, 0.6f);
  EXPECT_EQ(rect().l, start.l);

  // The top at 0.2705 of the height above the ground: stored as 0.26 exactly.
  const float top = static_cast<float>(AREA.b) - 0.2705f * 1040;
  follow(Vec2{static_cast<float>(start.r), top - w.held_tree.offset.y});
  EXPECT_EQ(tree().spec.h, 0.26f);
  follow(Vec2{static_cast<float>(start.r), static_cast<float>(AREA.b) - 0.2721f * 1040 - w.held_tree.offset.y});
  EXPECT_NEAR(tree().spec.h, 0.2721f, 1e-4);
  EXPECT_EQ(rect().l, start.l);
  release_held(w);
  ASSERT_EQ(w.tree_drop.index, 0);
  EXPECT_EQ(w.tree_drop.spec.place.kind, TreePlaceKind::At);
  EXPECT_EQ(dragged_tree_line(0, w.tree_drop.spec),
            "tree: dragged tree 1 to h=0.27 place=" + tree_place_text(w.tree_drop.spec.place));
}

TEST_F(HeldTreeTest, ResizeByTheLeftCornerKeepsTheRightEdge) {
  const Rect start = rect();
  ASSERT_TRUE(press_at(w, static_cast<float>(start.l) + 3, static_cast<float>(start.t) + 2));
  ASSERT_EQ(w.held_tree.corner, 0);
  follow(Vec2{static_cast<float>(start.l), static_cast<float>(AREA.b) - 0.45f * 1040 - w.held_tree.offset.y});
  EXPECT_NEAR(tree().spec.h, 0.45f, 1e-4);
  EXPECT_EQ(rect().r, start.r);
}

TEST_F(HeldTreeTest, AMoveNearTheLeftCornerStoresLeftAndAWindowThatHidesTheTreeEndsTheDrag) {
  const Rect start = rect();
  const float mid = (static_cast<float>(start.l) + static_cast<float>(start.r)) / 2;
  ASSERT_TRUE(press_at(w, mid + 10, static_cast<float>(start.b) - 20));
  follow(Vec2{155 + 10 + 5, 500});  // the centre 5 px right of the left corner's
  EXPECT_EQ(tree().spec.place.kind, TreePlaceKind::Left);

  follow(Vec2{600 + 10, 500});
  const TreePlace accepted = tree().spec.place;
  EXPECT_EQ(accepted, (TreePlace{TreePlaceKind::At, 600.0f / 1920}));

  // A window over the right part of the screen: a drag into it is let go at the last place.
  const DesktopWindow cover{77, {1200, 0, 1920, 1040}, 1};
  follow(Vec2{1500 + 10, 500}, std::span(&cover, 1));
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
  ASSERT_EQ(w.tree_drop.index, 0);
  EXPECT_EQ(w.tree_drop.spec.place, accepted);
  EXPECT_EQ(w.tree_drop.spec.h, 0.26f);
}

TEST_F(HeldTreeTest, TheStandWindowNeverEndsTheDrag) {
  const Rect start = rect();
  ASSERT_TRUE(press_at(w, (static_cast<float>(start.l) + static_cast<float>(start.r)) / 2, static_cast<float>(start.b) - 20));
  const DesktopWindow stand{77, {1200, 0, 1920, 1040}, 1};
  follow(Vec2{1500, 500}, std::span(&stand, 1), std::uint64_t{77});
  EXPECT_EQ(w.held_tree.held_tree_item, 0);
  EXPECT_EQ(tree().spec.place, (TreePlace{TreePlaceKind::At, 1500.0f / 1920}));
}

TEST_F(HeldTreeTest, NoCursorLetsGoAndATreeSwitchedOffEndsTheHoldWithoutADrop) {
  const Rect start = rect();
  const float mid = (static_cast<float>(start.l) + static_cast<float>(start.r)) / 2;
  ASSERT_TRUE(press_at(w, mid, static_cast<float>(start.b) - 20));
  follow(Vec2{700, 500});
  follow(std::nullopt);
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
  EXPECT_EQ(w.tree_drop.index, 0);

  w.tree_drop.index = -1;
  ASSERT_TRUE(press_at(w, 700, static_cast<float>(rect().b) - 20));
  tree().spec.on = false;
  follow(Vec2{900, 500});
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
  EXPECT_EQ(w.tree_drop.index, -1);
}

// A slow frame can see the press and the release together, or the cursor long before the
// release: the tree goes where the button came up, not where the last frame saw the cursor.
TEST_F(HeldTreeTest, TheDropLandsWhereTheButtonCameUpEvenBeforeAFrameFollowedTheCursor) {
  const Rect start = rect();
  const float mid = (static_cast<float>(start.l) + static_cast<float>(start.r)) / 2;
  ASSERT_TRUE(press_at(w, mid, static_cast<float>(start.b) - 20));
  let_go_of_tree_at(w, Vec2{165, 500});  // the centre right on the left corner's
  follow(Vec2{mid, 500});                // the frame's own cursor reading is older
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
  ASSERT_EQ(w.tree_drop.index, 0);
  EXPECT_EQ(w.tree_drop.spec.place.kind, TreePlaceKind::Left);

  // Pressed, moved and released between two frames, and the release beside a window: the
  // window's rule still holds for the last move, so the tree stays where it was.
  w.tree_drop.index = -1;
  const TreePlace before = tree().spec.place;
  ASSERT_TRUE(press_at(w, static_cast<float>(rect().l + rect().r) / 2, static_cast<float>(rect().b) - 20));
  let_go_of_tree_at(w, Vec2{1500, 500});
  const DesktopWindow cover{77, {1200, 0, 1920, 1040}, 1};
  follow(Vec2{1500, 500}, std::span(&cover, 1));
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
  EXPECT_EQ(tree().spec.place, before);
  EXPECT_EQ(w.tree_drop.index, -1);

  // No tree held: a release changes nothing.
  let_go_of_tree_at(w, Vec2{900, 500});
  EXPECT_FALSE(w.held_tree.release_at);
}

// A menu choice and a press can reach one frame: the choice's sync drops the placement, and the
// press comes before the frame places the tree again.
TEST_F(HeldTreeTest, APressInTheFrameOfALooksChangeTakesTheTreeWhereItStood) {
  w.trees_synced = true;
  TreeSpec looks = tree().spec;
  looks.style = TreeStyle::Storybook;
  sync_trees(w, TreeConfig{{looks}, {0}}, std::nullopt);
  ASSERT_FALSE(tree().placement);
  place_changed_trees(w);
  ASSERT_TRUE(tree().placement);
  EXPECT_EQ(rect(), place_tree(looks, AREA, AREA.b).rect);
  const Rect r = rect();
  EXPECT_TRUE(press_at(w, static_cast<float>(r.l + r.r) / 2, static_cast<float>(r.b - (r.b - r.t) / 3)));
  EXPECT_EQ(w.held_tree.held_tree_item, 0);

  // A tree that has never stood anywhere waits for the placement.
  Tree fresh = test::placed_tree(1, AREA);
  fresh.placement.reset();
  w.trees.insert(w.trees.begin(), fresh);
  place_changed_trees(w);
  EXPECT_FALSE(w.trees.front().placement);
}

}  // namespace
}  // namespace korvel
