/*
 * Checks how a fast cursor cuts into settled snow and where that snow goes. A pile is a row of
 * column heights, each column 2 px wide, so x 401 is the centre of column 200. All tests but the
 * last write the cursor state by hand through stroke and run sweep_piles once, then compare
 * heights and particles with what was there before. The last one goes through step, where the
 * speed has to come from the cursor's movement over several frames.
 */
#include <gtest/gtest.h>


#include "sim/figures.h"
#include "sim/sim.h"
#include "sim/sweep.h"
#include "support/figure_fixture.h"
#include "support/pile_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::Frames;
using test::test_world;

// Ground snow 10 deep on one monitor (ground line 1040), the cursor moving from prev to cur
// with the given smoothed velocity.
World stroke(float px, float py, float cx, float cy, float vx, float vy = 0, float depth = 10) {
  World w = test_world();
  // The ground pile must exist before its heights can be filled.
  sync_ground(w, Frames().input().monitors);
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), depth);
  lay_out_pile_runs(w, {});
  w.prev_cursor = {1, px, py};
  w.cursor = {1, cx, cy};
  // The speed is set apart from the positions, so a stroke of 1 px can still count as 900 px/s.
  w.cursor_vel = {vx, vy};
  return w;
}

// Adds the first ground pile and the snow in the air, so a sweep that only moves snow between them
// leaves the sum unchanged. Snow on window piles is not counted.
float snow_everywhere(const World& w) {
  float sum = test::total(w.ground_piles[0].heights);
  for (const Particle& p : w.particles) sum += p.amount;
  return sum;
}

TEST(Sweep, OnlyAFastFreeCursorAtTheSnowCuts) {
  struct Case {
    const char* what;
    float vx;
    float y;
    bool shift, holds;
    bool cuts;
  };
  const Case cases[] = {
      {"249 px/s", 249, 1035, false, false, false}, {"250 px/s", 250, 1035, false, false, true},
      {"with Shift", 900, 1035, true, false, false}, {"carrying a ball", 900, 1035, false, true, false},
      {"1.5 px above the snow", 900, 1028.4f, false, false, false}, {"1 px into the snow", 900, 1031, false, false, true},
      {"2 px below the base", 900, 1042, false, false, true}, {"further below", 900, 1042.1f, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = stroke(400, c.y, 401, c.y, c.vx);
    w.shift = c.shift;
    if (c.holds) w.held = HeldFigure{{}, {}, test::add_ball(w, 401, c.y, 5)};
    const std::vector<float> before = w.ground_piles[0].heights;
    sweep_piles(w);
    EXPECT_EQ(w.ground_piles[0].heights != before, c.cuts);
  }
}

TEST(Sweep, TheBladeCutsARoundGrooveAndPushesTheSnowAhead) {
  World w = stroke(400, 1035, 401, 1035, 900);  // one sub-step at x 401, the centre of column 200
  const float total = snow_everywhere(w);
  sweep_piles(w);
  const std::vector<float>& h = w.ground_piles[0].heights;
  // Under the cursor the blade's lowest point (5 px above the base) plus 20 % of the snow above it.
  EXPECT_FLOAT_EQ(h[200], 6);
  // Beside it the blade rises: k = 1/3 keeps 5 + (1 - sqrt(8/9)) x 4.8 plus 20 % of the rest.
  const float a = 5 + (1 - std::sqrt(1 - 1.0f / 9)) * 4.8f;
  // With a at about 5.27, column 199 ends near 5.27 + 0.2 x 4.73 = 6.22.
  EXPECT_NEAR(h[199], a + 0.2f * (10 - a), 1e-4f);
  EXPECT_NEAR(h[201], h[199], 1e-4f);
  EXPECT_EQ(h[197], 10);
  EXPECT_EQ(h[203], 10);
  // 55 % of the cut is pushed: 70 % of it 5 columns ahead (half there, a quarter beside), 30 % behind.
  float cut = 0;
  // Stops at columns 198 and 202: the next ones are untouched, and those further out have gained
  // pushed snow, which would falsify the sum.
  for (int j = 198; j <= 202; ++j) cut += 10 - h[static_cast<std::size_t>(j)];
  const float pushed = 0.55f * cut;
  EXPECT_NEAR(h[205] - 10, 0.5f * 0.7f * pushed, 1e-3f);
  EXPECT_NEAR(h[206] - 10, 0.25f * 0.7f * pushed, 1e-3f);
  EXPECT_NEAR(h[195] - 10, 0.5f * 0.3f * pushed, 1e-3f);
  EXPECT_NEAR(h[194] - 10, 0.25f * 0.3f * pushed, 1e-3f);
  // The other 45 % flies off as clumps; nothing is lost.
  EXPECT_FALSE(w.particles.empty());
  EXPECT_NEAR(snow_everywhere(w), total, 1e-2f);
}

TEST(Sweep, AColumnAtTheCapThrowsThePushedSnowInstead) {
  World w = stroke(400, 1035, 401, 1035, 900);
  for (int j = 193; j <= 207; ++j) {
    // Fills the columns on both sides where pushed snow lands and leaves 197 to 203 at 10 for the
    // blade to cut.
    if (j < 197 || j > 203) w.ground_piles[0].heights[static_cast<std::size_t>(j)] = 26;
  }
  const float total = snow_everywhere(w);
  sweep_piles(w);
  EXPECT_EQ(w.ground_piles[0].heights[205], 26);
  EXPECT_EQ(w.ground_piles[0].heights[195], 26);
  EXPECT_NEAR(snow_everywhere(w), total, 1e-2f);
}

TEST(Sweep, ALongJumpIsSweptAlongItsWholePath) {
  World w = stroke(200, 1035, 1200, 1035, 3000);
  sweep_piles(w);
  const std::vector<float>& h = w.ground_piles[0].heights;
  // The path runs from column 100 to column 600 in one frame, so a cut made only at its end would
  // leave most of these at 10.
  for (int j = 102; j < 600; ++j) EXPECT_LT(h[static_cast<std::size_t>(j)], 10) << j;
  EXPECT_EQ(h[90], 10);
}

TEST(Sweep, NoSweepWithATreeHeldANewCursorOrOnAPausedMonitor) {
  struct Case {
    const char* what;
    void (*set)(World&);
  };
  // Each entry spoils one condition of a stroke that otherwise cuts. In the last, the paused strip
  // spans y 1034 to 1036: the old point at 1035 is inside it, and the new one moves to its lower
  // edge.
  const Case cases[] = {
      {"a tree held", [](World& w) { w.held_tree.held_tree_item = 0; }},
      {"the cursor gone", [](World& w) { w.cursor.present = 0; }},
      {"the cursor new this frame", [](World& w) { w.prev_cursor.present = 0; }},
      {"the cursor on a paused monitor", [](World& w) { w.paused = {{0, 0, 1920, 1080}}; }},
      {"coming from a paused monitor", [](World& w) { w.paused = {{0, 1034, 1920, 1036}}; w.cursor.y = 1036; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = stroke(400, 1035, 401, 1035, 900);
    c.set(w);
    const std::vector<float> before = w.ground_piles[0].heights;
    sweep_piles(w);
    EXPECT_EQ(w.ground_piles[0].heights, before);
    EXPECT_TRUE(w.particles.empty());
  }
}

TEST(Sweep, SnowThrownOffAWindowFliesJustInFrontOfIt) {
  World w = stroke(600, 495, 601, 495, 900, 0, 0);
  Pile pile;
  pile.rect = {400, 500, 800, 900};
  pile.heights.assign(200, 10.0f);
  w.piles[9] = pile;
  w.surfaces = {{pile.rect, 9, 0.551f}};
  // Laid out again because stroke did so before this window's pile existed. The ground is bare
  // here, so the particles can come only from the window.
  lay_out_pile_runs(w, {{9, pile.rect, 1}});
  sweep_piles(w);
  ASSERT_FALSE(w.particles.empty());
  for (const Particle& p : w.particles) EXPECT_FLOAT_EQ(p.depth, 0.549f);
}

TEST(Sweep, ACursorDraggedFastThroughTheSnowInTheStepCutsIt) {
  World w = test_world();
  Frames in = Frames().rate(0);
  step(w, in.cursor(300, 1034));
  // Filled after the first step, since that step creates the ground pile.
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), 12.0f);
  for (int i = 1; i <= 20; ++i) step(w, in.cursor(300.0f + 20 * static_cast<float>(i), 1034));
  // The cursor ends at x 700 and crosses column 300 (x 601) on the way; column 100 (x 201) lies
  // about 100 px behind the start.
  EXPECT_LT(w.ground_piles[0].heights[300], 8);
  EXPECT_EQ(w.ground_piles[0].heights[100], 12);
}

}  // namespace
}  // namespace korvel
