/*
 * Checks when a World counts as at rest, and that the grid lookup over window rectangles agrees
 * with a plain search. The rest tests start from a settled World or run one forward with step,
 * change it by hand, and ask world_at_rest directly, so that a hand-made change is judged before
 * another step can smooth it away. The grid tests fill the surfaces themselves and must call
 * refresh_window_index before they read the grid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sim/rest.h"
#include "sim/sim.h"
#include "sim/window_index.h"
#include "support/sim_frames.h"
#include "support/tree_fixture.h"

namespace korvel {
namespace {

using test::Frames;
using test::test_world;

// A window carrying a little even snow over one monitor, the snow off: a World at rest.
World settled() {
  World w = test_world(5);
  step(w, Frames().rate(0).add_window(3, {300, 400, 900, 800}));
  // The step above has to come first: it creates the pile of window 3, and at() throws for a
  // missing key. Assigning with the old size keeps the column count matched to the window.
  w.piles.at(3).heights.assign(w.piles.at(3).heights.size(), 1.0f);
  for (GroundPile& g : w.ground_piles) g.heights.assign(g.heights.size(), 2.0f);
  return w;
}

TEST(WorldAtRest, SettledSnowWithNothingMovingIsAtRest) {
  EXPECT_TRUE(world_at_rest(settled()));
  // A World that has never been stepped rests too.
  EXPECT_TRUE(world_at_rest(test_world(5)));
}

// Each of these alone keeps the World moving.
TEST(WorldAtRest, AnythingThatMovesOrWillMoveByItselfEndsTheRest) {
  // Every case gets its own settled World, so a failure points to the one change named in its
  // text.
  const std::vector<std::pair<std::string, std::function<void(World&)>>> cases = {
      {"a flake in the air", [](World& w) { w.particles.push_back(particle_at(ParticleKind::Flake, 500, 100, 0, 30)); }},
      {"a splat", [](World& w) { w.splats.push_back({500, 400, 0, 0.3f, 2, 0}); }},
      {"a snowball", [](World& w) { w.figures.emplace_back(); }},
      {"a held tree", [](World& w) { w.held_tree.held_tree_item = 0; }},
      {"a dropped tree for the shell", [](World& w) { w.tree_drop.index = 0; }},
      {"melting", [](World& w) { w.melt = true; }},
      {"a gust that lifts snow", [](World& w) { w.gust = 60; }},
      {"a cursor fast enough to sweep", [](World& w) { w.cursor_vel = {300, 0}; }},
      {"a step steeper than the repose angle",
       [](World& w) { w.piles.at(3).heights[10] = 1.0f + 2.5f * repose_steps(w.physics.repose_angle, w.physics.slide_angle).limit; }},
      {"a window pile's end about to spill", [](World& w) {
         // With every column at 10 there is no step between neighbours, which leaves the drop at
         // the two ends as the only slope.
         std::vector<float>& h = w.piles.at(3).heights;
         h.assign(h.size(), 10.0f);
       }},
      {"a ground step steeper than the repose angle", [](World& w) { w.ground_piles[0].heights[5] = 20; }},
      {"a growing icicle", [](World& w) { w.piles.at(3).icicles.push_back({50, 2, 10, 3, 0, 1}); }},
      {"snow thick enough to grow icicles", [](World& w) {
         // Flat again, but 3 px thick where the settled pile has 1 px and rests.
         std::vector<float>& h = w.piles.at(3).heights;
         h.assign(h.size(), 3.0f);
       }},
  };
  for (const auto& [what, change] : cases) {
    World w = settled();
    change(w);
    EXPECT_FALSE(world_at_rest(w)) << what;
  }
}

TEST(WorldAtRest, WhatDoesNotMoveByItselfKeepsTheRest) {
  const std::vector<std::pair<std::string, std::function<void(World&)>>> cases = {
      {"a full-grown icicle", [](World& w) { w.piles.at(3).icicles.push_back({50, 10, 10, 3, 0, 1}); }},
      {"a gust too weak to lift snow", [](World& w) { w.gust = 50; }},
      {"a slow cursor", [](World& w) { w.cursor_vel = {200, 0}; }},
      // The steep ground under a window that stands on the ground never relaxes.
      {"a step under a window on the ground", [](World& w) {
         // The rectangle ends at 1040, the ground line. A height of 20 in the open ground, as in
         // the cases above, would end the rest.
         w.surfaces.push_back({{100, 900, 700, 1040}, 9, 0.801f});
         w.ground_piles[0].heights[200] = 20;
       }},
  };
  for (const auto& [what, change] : cases) {
    World w = settled();
    change(w);
    EXPECT_TRUE(world_at_rest(w)) << what;
  }
}

// Trees switched off shrink out where they stood (0.7 s): every frame until the last is gone
// draws it smaller, so none of them may rest.
TEST(WorldAtRest, TreesShrinkingOutKeepItMovingUntilTheyAreGone) {
  World w = settled();
  FrameInput in = Frames().rate(0).add_window(3, {300, 400, 900, 800});
  in.shell = ShellFrame{};
  // The tree must first be set up switched on, or the second config would have nothing to remove.
  in.shell->trees = PendingTrees{TreeConfig{{test::shown_tree()}, {0}}, std::nullopt};
  step(w, in);
  EXPECT_FALSE(world_at_rest(w));  // a tree stands
  TreeSpec off = test::shown_tree();
  off.on = false;
  in.shell->trees = PendingTrees{TreeConfig{{off}, {0}}, std::nullopt};
  step(w, in);
  // The same input is stepped again below; clearing the trees keeps the config from being handed
  // over anew each frame.
  in.shell->trees.reset();
  const auto shrinking = [&] {
    return std::any_of(w.trees.begin(), w.trees.end(), [](const Tree& t) { return t.removed; });
  };
  ASSERT_TRUE(shrinking());
  int frames = 0;
  // The cap of 600 frames is ten seconds at 60 steps a second, far beyond the 42 or so that 0.7 s
  // takes, so a tree that never goes fails the test and does not hang it. The loop condition also
  // guarantees that back() has a tree to read.
  for (; shrinking() && frames < 10 * 60; ++frames) {
    EXPECT_FALSE(world_at_rest(w)) << "frame " << frames << ", progress " << w.trees.back().progress;
    step(w, in);
  }
  EXPECT_FALSE(shrinking());
  EXPECT_TRUE(world_at_rest(w));
}

TEST(WorldAtRest, SnowThatStoppedFallingSettlesIntoRest) {
  World w = test_world(9);
  Frames f = Frames().add_window(3, {300, 400, 900, 800}).add_window(4, {700, 300, 1500, 700});
  for (int i = 0; i < 20 * 60; ++i) step(w, f);
  EXPECT_FALSE(world_at_rest(w));
  f.rate(0);
  int frames = 0;
  // Gives the snow up to ten simulated minutes to settle; if the cap ends the loop, the check
  // after it fails.
  while (!world_at_rest(w) && frames < 600 * 60) {
    step(w, f);
    ++frames;
  }
  EXPECT_TRUE(world_at_rest(w));
  EXPECT_TRUE(w.particles.empty());
}

// Every rectangle that holds a point is among the grid's items there, in ascending order.
TEST(WindowIndex, AGridCellHoldsEveryRectangleThatHoldsThePoint) {
  World w = test_world(3);
  // A fixed seed makes the rectangles and points the same in every run.
  std::uint64_t rng = 0x1234567;
  for (std::uint64_t i = 0; i < 300; ++i) {
    const auto l = static_cast<std::int32_t>(-200 + 2600 * uniform(rng));
    const auto t = static_cast<std::int32_t>(-100 + 1500 * uniform(rng));
    const auto wd = static_cast<std::int32_t>(1 + 1200 * uniform(rng));
    const auto ht = static_cast<std::int32_t>(1 + 900 * uniform(rng));
    w.surfaces.push_back({{l, t, l + wd, t + ht}, i + 1, 0.5f});
  }
  w.surfaces.push_back({{500, 500, 500, 600}, 999, 0.5f});  // empty: holds no point
  refresh_window_index(w);
  for (int k = 0; k < 20000; ++k) {
    // Points on and just beside the edges as well as between them.
    const float x = k % 3 == 0 ? static_cast<float>(w.surfaces[k % 300].rect.r) - 0.001f : -400 + 3200 * uniform(rng);
    // Both edge cases use the same rectangle, so when k is a multiple of 15 the point is that
    // rectangle's top right corner: for k = 15, 0.001 inside the right edge of rectangle 15 and
    // exactly on its top.
    const float y = k % 5 == 0 ? static_cast<float>(w.surfaces[k % 300].rect.t) : -300 + 1900 * uniform(rng);
    std::vector<std::uint32_t> want;
    for (std::size_t i = 0; i < w.surfaces.size(); ++i) {
      if (point_in_rect(w.surfaces[i].rect, x, y)) want.push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<std::uint32_t> got;
    for (const std::uint32_t i : grid_items_at(w.window_index.surface_grid, x, y)) {
      // A cell may also list rectangles that miss the point, so the items are filtered before the
      // comparison. Each item is compared with the last one kept, which catches a kept item listed
      // twice as well as a wrong order.
      if (!got.empty()) EXPECT_LT(got.back(), i);
      if (point_in_rect(w.surfaces[i].rect, x, y)) got.push_back(i);
    }
    ASSERT_EQ(got, want) << x << "," << y;
  }
  // NaN fails every ordered comparison and has no valid cell number, so the lookup must answer
  // with an empty list.
  EXPECT_TRUE(grid_items_at(w.window_index.surface_grid, std::nanf(""), 10).empty());
}

// The index follows the surfaces: set by hand after a step, the next phase sees them.
TEST(WindowIndex, IsMadeAgainWhenTheSurfacesChange) {
  World w = test_world(3);
  w.surfaces = {{{0, 0, 100, 100}, 1, 0.8f}};
  refresh_window_index(w);
  EXPECT_EQ(grid_items_at(w.window_index.surface_grid, 50, 50).size(), 1u);
  // There is one surface before and after, so a refresh that looked only at the count would keep
  // the old grid.
  w.surfaces = {{{200, 200, 300, 300}, 2, 0.8f}};
  refresh_window_index(w);
  EXPECT_TRUE(grid_items_at(w.window_index.surface_grid, 50, 50).empty());
  EXPECT_EQ(grid_items_at(w.window_index.surface_grid, 250, 250).size(), 1u);
  end_window_index(w);
  EXPECT_FALSE(w.window_index.current);
}

}  // namespace
}  // namespace korvel
