#include <gtest/gtest.h>

#include <cmath>

#include "sim/relax.h"
#include "sim/sim.h"
#include "support/pile_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::test_world;
using test::total;

// One 200 px monitor whose ground line is at y = 1000, between frames of dt, relaxed by one pass.
World ground_world(float dt = 1.0f / 60) {
  World w = test_world();
  sync_ground(w, {test::monitor({0, 0, 200, 1040})});
  w.dt = dt;
  w.physics.repose_angle = 45;
  w.physics.slide_angle = 30;
  w.relax_clock.passes = 1;  // one pass, as a frame of 1/60 s gives
  return w;
}

TEST(RelaxGround, StepsSteeperThanReposeSettleToTheSlideAngle) {
  // An uncovered stretch of two columns, (10, 0): 4.4226 moves, leaving 2 tan 30 between them.
  World w = ground_world();
  w.surfaces.push_back({{4, 600, 200, 990}, 5, 0.801f});  // shelters every column from 2 on
  std::vector<float>& h = w.ground_piles[0].heights;
  h[0] = 10;
  h[5] = 10;
  relax_ground_piles(w);
  EXPECT_NEAR(h[0], 10 - 4.4226f, 1e-3);
  EXPECT_NEAR(h[1], 4.4226f, 1e-3);
  EXPECT_NEAR(h[0] - h[1], 1.1547f, 1e-3);
  EXPECT_EQ(h[5], 10);  // sheltered
  EXPECT_EQ(h[2], 0);

  // Left to right each pair sees what the pair before it wrote; right to left it does not.
  for (const bool left_to_right : {true, false}) {
    World d = ground_world();
    d.relax_clock.left_to_right = left_to_right;
    std::vector<float>& g = d.ground_piles[0].heights;
    g[0] = 10;
    relax_ground_piles(d);
    EXPECT_NEAR(total(g), 10, 1e-4);
    EXPECT_EQ(g[2] > 0, left_to_right) << left_to_right;
  }

  // With repose 45 and slide 45 a step of 3 becomes 2, each side moving 0.5; a step of 2 stays.
  World even = ground_world();
  even.physics.slide_angle = 45;
  std::vector<float>& e = even.ground_piles[0].heights;
  e[0] = 3;
  e[50] = 2;
  even.relax_clock.left_to_right = true;
  relax_ground_piles(even);
  EXPECT_NEAR(e[0], 2.5f, 1e-5);
  EXPECT_NEAR(e[1], 0.5f, 1e-5);
  EXPECT_EQ(e[50], 2);
  EXPECT_EQ(e[51], 0);
}

TEST(RelaxGround, WindowsStandingOnTheGroundShelterTheSnowUnderThem) {
  for (const auto& [gap, sheltered] : std::vector<std::pair<int, bool>>{{59, true}, {60, false}}) {
    World w = ground_world();
    w.corner_radius = 8;
    // A window from x = 40 to 120 whose bottom edge is `gap` above the ground line at 1000.
    w.surfaces.push_back({{40, 600, 120, 1000 - gap}, 5, 0.801f});
    std::vector<float>& h = w.ground_piles[0].heights;
    for (std::size_t c = 0; c < h.size(); ++c) h[c] = (c % 2) ? 10.0f : 0.0f;
    w.relax_clock.left_to_right = true;
    relax_ground_piles(w);
    // Covered are the columns (40 + 8) / 2 = 24 up to, not including, (120 - 8) / 2 = 56.
    for (std::size_t c = 24; c < 56; ++c) {
      EXPECT_EQ(h[c] == ((c % 2) ? 10.0f : 0.0f), sheltered) << "gap " << gap << " column " << c;
    }
    EXPECT_NE(h[23], 10.0f);  // the corner insets relax
    EXPECT_NE(h[57], 10.0f);
    EXPECT_NEAR(total(h), 500, 1e-3);
  }
}

TEST(MeltPiles, AColumnOfOnePixelMeltsInAboutTwentyThreeSeconds) {
  World w = ground_world(0.05f);
  w.melt = true;
  w.ground_piles[0].heights[5] = 1;
  Pile p;
  p.rect = {50, 500, 150, 700};
  p.heights.assign(50, 1.0f);
  w.piles[3] = p;
  int frames = 0;
  while (w.ground_piles[0].heights[5] > 0 && frames < 1000) {
    melt_piles(w);
    ++frames;
  }
  EXPECT_EQ(frames, 462);  // 1 / (26 / 600 x 0.05), rounded up
  EXPECT_EQ(w.piles[3].heights[10], 0);

  // No melting while it freezes, nor on a paused monitor.
  World cold = ground_world(0.05f);
  cold.ground_piles[0].heights[5] = 1;
  melt_piles(cold);
  EXPECT_EQ(cold.ground_piles[0].heights[5], 1);
  cold.melt = true;
  cold.paused = {{0, 0, 200, 1040}};
  cold.piles[3] = p;
  melt_piles(cold);
  relax_ground_piles(cold);
  EXPECT_EQ(cold.ground_piles[0].heights[5], 1);
  EXPECT_EQ(cold.piles[3].heights[10], 1);
}

}  // namespace
}  // namespace korvel
