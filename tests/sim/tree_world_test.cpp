#include "sim/tree_world.h"

#include <gtest/gtest.h>

#include "sim/tree_motion.h"
#include "tree/tree_place.h"
#include "core/settings.h"
#include "support/scoped_data_dir.h"
#include "sim/ground.h"

namespace korvel {
namespace {

// Every record carries a marker in its state, so a test can tell which old record a new one is.
constexpr std::size_t MARK = MAX_TIERS - 1;

TreeSpec spec_h(float h, bool on = true) { return {.place = {}, .h = h, .on = on}; }

TreeConfig config_of(std::vector<TreeSpec> trees, std::vector<std::size_t> order) {
  TreeConfig c;
  c.trees = std::move(trees);
  c.order = std::move(order);
  return c;
}

TreeConfig three_trees(bool on = true) {
  return config_of({spec_h(0.2f, on), spec_h(0.3f, on), spec_h(0.4f, on)}, {0, 1, 2});
}

void mark_all(World& w) {
  for (std::size_t i = 0; i < w.trees.size(); ++i) w.trees[i].tier_sway[MARK] = 100.0f + static_cast<float>(i);
}

float mark(const Tree& t) { return t.tier_sway[MARK]; }

// config_index, progress, removed and marker of each record.
struct Expect {
  std::size_t index;
  float progress;
  bool removed;
  float mark;  // 0: a fresh record
};

void expect_trees(const World& w, const std::vector<Expect>& want) {
  ASSERT_EQ(w.trees.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(w.trees[i].config_index, want[i].index) << i;
    EXPECT_EQ(w.trees[i].progress, want[i].progress) << i;
    EXPECT_EQ(w.trees[i].removed, want[i].removed) << i;
    EXPECT_EQ(mark(w.trees[i]), want[i].mark) << i;
  }
}

class TreeWorld : public ::testing::Test {
 protected:
  World w = new_world(1, 1.0f);
};

TEST_F(TreeWorld, FirstCallGrowsNothingAndASecondCallChangesNothing) {
  const TreeConfig two = config_of({spec_h(0.2f), spec_h(0.3f)}, {1, 0});
  sync_trees(w, two, std::nullopt);
  EXPECT_TRUE(w.trees_synced);
  expect_trees(w, {{1, 1, false, 0}, {0, 1, false, 0}});
  mark_all(w);
  w.trees[0].placement = place_tree(w.trees[0].spec, Rect{0, 0, 1920, 1040}, 1040);
  w.trees[0].progress = 0.5f;
  sync_trees(w, two, std::nullopt);
  expect_trees(w, {{1, 0.5f, false, 100}, {0, 1, false, 101}});
  EXPECT_TRUE(w.trees[0].placement);
}

TEST_F(TreeWorld, SwitchingOnLaterGrowsEveryTreeAndDropsTheDying) {
  sync_trees(w, three_trees(false), std::nullopt);
  expect_trees(w, {{0, 1, false, 0}, {1, 1, false, 0}, {2, 1, false, 0}});
  w.trees[0].removed = true;  // one still shrinking out
  mark_all(w);
  sync_trees(w, three_trees(true), 2);
  expect_trees(w, {{0, 0, false, 0}, {1, 0, false, 0}, {2, 0, false, 0}});
}

TEST_F(TreeWorld, SwitchingOffShrinksTheLiveTreesBehindFreshUnshownOnes) {
  sync_trees(w, three_trees(true), std::nullopt);
  mark_all(w);
  w.tree_edit_mode = true;
  w.held_tree.held_tree_item = 2;
  sync_trees(w, three_trees(false), std::nullopt);
  expect_trees(w, {{0, 0, false, 0}, {1, 0, false, 0}, {2, 0, false, 0},
                   {0, 1, true, 100}, {1, 1, true, 101}, {2, 1, true, 102}});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(w.trees[i].spec.on);
  // The last shown tree went: the edit mode ends and nothing is held.
  EXPECT_FALSE(w.tree_edit_mode);
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
}

TEST_F(TreeWorld, AddingATreeGrowsOnlyTheNewOne) {
  sync_trees(w, config_of({spec_h(0.2f), spec_h(0.3f)}, {0, 1}), std::nullopt);
  mark_all(w);
  sync_trees(w, three_trees(), 2);
  expect_trees(w, {{0, 1, false, 100}, {1, 1, false, 101}, {2, 0, false, 0}});
  // Without a grow-in index a new tree is there at once.
  World other = new_world(1, 1.0f);
  sync_trees(other, config_of({spec_h(0.2f), spec_h(0.3f)}, {0, 1}), std::nullopt);
  sync_trees(other, three_trees(), std::nullopt);
  EXPECT_EQ(other.trees[2].progress, 1.0f);
}

TEST_F(TreeWorld, ChangingTheOrderOnlyRearranges) {
  sync_trees(w, three_trees(), std::nullopt);
  mark_all(w);
  w.held_tree.held_tree_item = 1;
  TreeConfig c = three_trees();
  c.order = {2, 0, 1};
  sync_trees(w, c, std::nullopt);
  expect_trees(w, {{2, 1, false, 102}, {0, 1, false, 100}, {1, 1, false, 101}});
  // The front tree changed from index 2 to 1: a held tree is let go.
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
}

TEST_F(TreeWorld, RemovingTheMiddleTreeMatchesTheLastBySettings) {
  sync_trees(w, three_trees(), std::nullopt);
  mark_all(w);
  w.held_tree.held_tree_item = 0;
  sync_trees(w, config_of({spec_h(0.2f), spec_h(0.4f)}, {0, 1}), std::nullopt);
  expect_trees(w, {{0, 1, false, 100}, {1, 1, false, 102}, {1, 1, true, 101}});
  // The front-most tree's record is the same one, now with index 1: a changed index lets go.
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
}

TEST_F(TreeWorld, ChangingOneSettingKeepsTheRecordAndDropsItsPlacement) {
  sync_trees(w, three_trees(), std::nullopt);
  mark_all(w);
  for (Tree& t : w.trees) t.placement = place_tree(t.spec, Rect{0, 0, 1920, 1040}, 1040);
  w.trees[1].progress = 0.25f;
  TreeConfig c = three_trees();
  c.trees[1].style = TreeStyle::Nordic;
  sync_trees(w, c, std::nullopt);
  expect_trees(w, {{0, 1, false, 100}, {1, 0.25f, false, 101}, {2, 1, false, 102}});
  EXPECT_EQ(w.trees[1].spec.style, TreeStyle::Nordic);
  EXPECT_FALSE(w.trees[1].placement);
  EXPECT_TRUE(w.trees[0].placement);
  EXPECT_TRUE(w.trees[2].placement);
}

TEST_F(TreeWorld, ReAddingARemovedTreeRevivesItsRecord) {
  sync_trees(w, three_trees(), std::nullopt);
  mark_all(w);
  sync_trees(w, config_of({spec_h(0.2f), spec_h(0.3f)}, {0, 1}), std::nullopt);
  expect_trees(w, {{0, 1, false, 100}, {1, 1, false, 101}, {2, 1, true, 102}});
  w.trees[2].progress = 0.4f;
  sync_trees(w, three_trees(), std::nullopt);
  expect_trees(w, {{0, 1, false, 100}, {1, 1, false, 101}, {2, 1, false, 102}});
}

TEST_F(TreeWorld, AppearanceTiming) {
  sync_trees(w, config_of({spec_h(0.2f, false)}, {0}), std::nullopt);
  sync_trees(w, config_of({spec_h(0.2f)}, {0}), std::nullopt);  // switched on: grows in
  ASSERT_EQ(w.trees[0].progress, 0.0f);
  for (int i = 0; i < 13; ++i) keep_tree_appearance(w, 0.05f);
  EXPECT_LT(w.trees[0].progress, 1.0f);
  keep_tree_appearance(w, 0.05f);
  EXPECT_EQ(w.trees[0].progress, 1.0f);  // 0.7 s, snapped onto the target
  // A long frame counts as 0.05 s; a negative one as nothing.
  w.trees[0].progress = 0.0f;
  keep_tree_appearance(w, 3.0f);
  EXPECT_FLOAT_EQ(w.trees[0].progress, 0.05f / 0.7f);
  keep_tree_appearance(w, -1.0f);
  EXPECT_FLOAT_EQ(w.trees[0].progress, 0.05f / 0.7f);

  // Reduced motion: 0.2 s; a removed tree shrinks and is dropped at 0.
  w.trees[0].progress = 1.0f;
  set_animations_off(w, true);
  EXPECT_TRUE(w.trees[0].reduce_motion);
  w.trees[0].removed = true;
  for (int i = 0; i < 3; ++i) keep_tree_appearance(w, 0.05f);
  ASSERT_EQ(w.trees.size(), 1u);
  keep_tree_appearance(w, 0.05f);
  EXPECT_TRUE(w.trees.empty());
}

class TreePlacementFrames : public TreeWorld {
 protected:
  void SetUp() override {
    monitors = {Monitor{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}}};
    sync_ground(w, monitors);
    sync_trees(w, config_of({spec_h(0.26f)}, {0}), std::nullopt);
  }
  std::vector<Monitor> monitors;
};

TEST_F(TreePlacementFrames, StandsOnTheFirstMonitorsGround) {
  keep_tree_placement(w, monitors, {}, std::nullopt);
  ASSERT_TRUE(w.trees[0].placement);
  EXPECT_EQ(w.trees[0].placement->rect, (Rect{1668, 770, 1862, 1040}));
  EXPECT_EQ(w.trees[0].base_y, 1040);
  EXPECT_EQ(w.trees[0].area, monitors[0].work);
  EXPECT_FALSE(w.trees[0].covered);

  // Without monitors a live tree loses its placement; a removed one keeps it.
  w.trees.push_back(w.trees[0]);
  w.trees[1].removed = true;
  keep_tree_placement(w, {}, {}, std::nullopt);
  EXPECT_FALSE(w.trees[0].placement);
  EXPECT_TRUE(w.trees[1].placement);
}

TEST_F(TreePlacementFrames, CoverNeedsOneWindowOverTheWholeTree) {
  const Rect tree{1668, 770, 1862, 1040};
  const DesktopWindow over{1, tree, 1};
  const DesktopWindow smaller{2, Rect{tree.l + 1, tree.t, tree.r, tree.b}, 1};
  keep_tree_placement(w, monitors, {over}, std::nullopt);
  EXPECT_TRUE(w.trees[0].covered);
  keep_tree_placement(w, monitors, {smaller}, std::nullopt);
  EXPECT_FALSE(w.trees[0].covered);
  // The window to ignore never covers.
  keep_tree_placement(w, monitors, {over}, 1);
  EXPECT_FALSE(w.trees[0].covered);
}

TEST_F(TreePlacementFrames, LiftedOntoTheWindowToIgnore) {
  const DesktopWindow low{9, Rect{1700, 900, 2000, 1040}, 1};
  keep_tree_placement(w, monitors, {low}, 9);
  EXPECT_EQ(w.trees[0].base_y, 900);
  EXPECT_EQ(w.trees[0].placement->rect.b, 900);
  // Too high up (above the lowest quarter), or not under the tree: the ground.
  const DesktopWindow high{9, Rect{1700, 700, 2000, 1040}, 1};
  keep_tree_placement(w, monitors, {high}, 9);
  EXPECT_EQ(w.trees[0].base_y, 1040);
  const DesktopWindow aside{9, Rect{0, 900, 1668, 1040}, 1};
  keep_tree_placement(w, monitors, {aside}, 9);
  EXPECT_EQ(w.trees[0].base_y, 1040);
  // The same window not named as the one to ignore lifts nothing.
  keep_tree_placement(w, monitors, {low}, std::nullopt);
  EXPECT_EQ(w.trees[0].base_y, 1040);
}

TEST_F(TreePlacementFrames, UnshownTreesHaveNoPlacement) {
  keep_tree_placement(w, monitors, {}, std::nullopt);
  sync_trees(w, config_of({spec_h(0.26f, false)}, {0}), std::nullopt);
  keep_tree_placement(w, monitors, {}, std::nullopt);
  ASSERT_EQ(w.trees.size(), 2u);
  EXPECT_FALSE(w.trees[0].placement);  // fresh, not shown
  EXPECT_TRUE(w.trees[1].placement);   // removed, shrinking where it stood
}

TEST(SwaySpring, PushSwingAndRest) {
  std::array<float, MAX_TIERS> sway{};
  SwayContext ctx;
  ctx.tier_sway = &sway;
  ctx.scale = 1;
  ctx.dt = 0.05f;
  float angle = 0.2f;
  float spin = 0;
  sway_spring(ctx, angle, spin, 0, 100, 100);
  EXPECT_LT(spin, 0.0f);  // the spring pulls back toward hanging straight
  EXPECT_LT(angle, 0.2f);

  // A fast cursor close by pushes the decoration away from its motion; a slow one does not.
  ctx.cursor = CursorSample{1, 105, 100};
  ctx.vx = 1000;
  angle = 0;
  spin = 0;
  sway_spring(ctx, angle, spin, 0, 100, 100);
  EXPECT_LT(spin, 0.0f);
  ctx.vx = 10;
  angle = 0;
  spin = 0;
  sway_spring(ctx, angle, spin, 0, 100, 100);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(spin, 0.0f);

  // The swing stops at 0.314 rad.
  ctx.cursor = CursorSample{};
  angle = 0.3f;
  spin = 50;
  sway_spring(ctx, angle, spin, 0, 100, 100);
  EXPECT_EQ(angle, 0.314f);
  EXPECT_EQ(spin, 0.0f);
  // Tiny motion comes to rest.
  angle = 0.0005f;
  spin = 0.001f;
  sway_spring(ctx, angle, spin, 0, 100, 100);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(spin, 0.0f);
}

TEST_F(TreePlacementFrames, WindSwaysTheTopMostAndLaysOutTheDecorations) {
  keep_tree_placement(w, monitors, {}, std::nullopt);
  w.gust = 3000;  // far above the 500 px/s of the strongest sway
  for (int i = 0; i < 40; ++i) {
    w.time += 0.05;
    move_trees(w, 0.05f);
  }
  const Tree& t = w.trees[0];
  ASSERT_TRUE(t.layout);
  EXPECT_EQ(t.ornament_angle.size(), t.layout->ornament_spots.size());
  EXPECT_EQ(t.swag_spin.size(), t.layout->swags.size());
  EXPECT_GT(t.wind_level, 500.0f);
  EXPECT_GT(t.tier_sway[0], 1.0f);
  EXPECT_GT(t.tier_sway[0], t.tier_sway[4]);
  EXPECT_LE(t.wind_history.size(), 9u);  // 0.32 s of 0.05 s frames and one older

  // A stopped clock cannot make the history grow without bound.
  for (int i = 0; i < 3000; ++i) move_trees(w, 0.0f);
  EXPECT_LE(w.trees[0].wind_history.size(), 1024u);

  // Reduced motion: everything stands still at once.
  w.trees[0].reduce_motion = true;
  move_trees(w, 0.05f);
  for (const float s : w.trees[0].tier_sway) EXPECT_EQ(s, 0.0f);
  for (const float a : w.trees[0].ornament_angle) EXPECT_EQ(a, 0.0f);
}

TEST_F(TreePlacementFrames, TreesFromTheSettingsStandOnTheGroundAndGrowIn) {
  test::ScopedDataDir dir;
  test::write_all(settings_path(), "tree=0\ntree_count=2\ntree_place=left\ntree2_h=0.3\ntree_order=2,1\n");
  {
    std::lock_guard lock(TREES.lock);
    TREES.config.reset();  // as at the start of a run
  }
  take_pending_trees();

  // Start-up: the configured trees, off, fully grown but not shown.
  World world = new_world(7, 1.0f);
  start_trees(world);
  ASSERT_EQ(world.trees.size(), 2u);
  EXPECT_EQ(world.trees[0].config_index, 1u);
  EXPECT_FALSE(world.trees[0].spec.on);

  // The settings window switches them on.
  {
    TreesGuard g;
    TreeSpec current = g.config().trees[g.config().order.back()];
    current.on = true;
    set_current_tree(g.config(), current);
    g.store(std::nullopt);
  }
  EXPECT_NE(test::read_all(settings_path()).find("tree=1\n"), std::string::npos);

  // The frames after, as the shell steps them: the changed configuration is taken once, and the
  // trees grow in on the first monitor's ground.
  FrameInput in;
  in.monitors = monitors;
  in.dt = 0.05f;
  for (int frame = 0; frame < 14; ++frame) {
    in.shell.emplace();
    in.shell->trees = take_pending_trees();
    EXPECT_EQ(in.shell->trees.has_value(), frame == 0) << frame;
    step(world, in);
    if (frame == 0) {
      for (const Tree& t : world.trees) EXPECT_LT(t.progress, 0.1f);
    }
  }
  ASSERT_EQ(world.trees.size(), 2u);
  EXPECT_EQ(world.trees[0].placement->rect, (Rect{1637, 728, 1862, 1040}));  // tree 2: 0.3 of 1040, right
  EXPECT_EQ(world.trees[1].placement->rect.l, 58);                            // tree 1: left
  for (const Tree& t : world.trees) {
    EXPECT_EQ(t.progress, 1.0f);
    EXPECT_EQ(t.placement->rect.b, 1040);
  }
}

}  // namespace
}  // namespace korvel
