#include <gtest/gtest.h>

#include <cmath>

#include "core/pi.h"
#include "sim/corner.h"
#include "sim/icicles.h"
#include "sim/shedding.h"
#include "sim/figures.h"
#include "sim/sim.h"
#include "sim/window_piles.h"
#include "support/figure_fixture.h"
#include "support/pile_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::Frames;
using test::test_world;
using test::total;

float depth_of(const World& w, std::uint64_t hwnd) {
  for (const Surface& s : w.surfaces) {
    if (s.window == hwnd) return s.depth;
  }
  return -1;  // no surface
}

// Frames without snowfall, so the piles hold only what a test puts on them.
Frames quiet() { return Frames().rate(0); }

TEST(Surfaces, DepthOfStackedWindows) {
  World w = test_world();
  step(w, quiet()
              .add_window(1, {100, 100, 500, 400})
              .add_window(2, {300, 200, 700, 500})     // behind 1, overlapping it
              .add_window(3, {400, 300, 800, 600})     // behind both, overlapping both
              .add_window(4, {500, 150, 900, 250})     // touches 1's right edge only
              .add_window(5, {1000, 100, 1300, 400}, false)  // maximised: no top flag
              .add_window(6, {1100, 300, 1400, 600})   // behind the maximised window
              .add_window(7, {1500, 1, 1700, 300}));   // its top at the top of the screen
  EXPECT_EQ(depth_of(w, 1), 0.801f);
  EXPECT_EQ(depth_of(w, 2), 0.551f);
  EXPECT_EQ(depth_of(w, 3), 0.426f);
  EXPECT_EQ(depth_of(w, 4), 0.551f);  // 2 overlaps it, 1 only touches
  EXPECT_EQ(depth_of(w, 5), -1);
  EXPECT_EQ(depth_of(w, 6), -1);
  EXPECT_EQ(depth_of(w, 7), -1);
  EXPECT_EQ(w.windows.size(), 7u);
  // A pile for every window that may carry snow, surface or not.
  EXPECT_TRUE(w.piles.contains(6));
  EXPECT_TRUE(w.piles.contains(7));
  EXPECT_FALSE(w.piles.contains(5));

  World alone = test_world();
  step(alone, quiet().add_window(1, {100, 100, 500, 400}).add_window(2, {500, 100, 900, 400}));
  EXPECT_EQ(depth_of(alone, 2), 0.801f);  // touching edges do not overlap
}

TEST(WindowPiles, ColumnsFollowTheWidth) {
  for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{3, -1}, {4, 2}, {5, 2}, {81, 40}}) {
    World w = test_world();
    step(w, quiet().add_window(9, {100, 100, 100 + width, 300}));
    if (columns < 0) {
      EXPECT_FALSE(w.piles.contains(9)) << width;
    } else {
      ASSERT_TRUE(w.piles.contains(9)) << width;
      EXPECT_EQ(w.piles[9].heights.size(), static_cast<std::size_t>(columns));
    }
  }
  World w = test_world();
  step(w, quiet().add_window(9, {100, 100, 140, 300}, false));
  EXPECT_FALSE(w.piles.contains(9));  // no top flag, no pile
}

TEST(WindowPiles, FollowMovesAndResizes) {
  World w = test_world();
  step(w, quiet().add_window(9, {100, 300, 140, 500}));
  std::vector<float>& h = w.piles[9].heights;
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = 0.4f * static_cast<float>(i);  // gentler than repose

  // Moved a little: the snow rides along, the pile remembers where the window was.
  step(w, quiet().add_window(9, {102, 298, 142, 498}));
  Pile& moved = w.piles[9];
  EXPECT_EQ(moved.rect, (Rect{102, 298, 142, 498}));
  EXPECT_EQ(moved.prev_left, 100);
  EXPECT_EQ(moved.prev_top, 300);
  EXPECT_EQ(moved.heights[7], 0.4f * 7);

  // Twice as wide: column i takes old column i / 2.
  step(w, quiet().add_window(9, {102, 298, 182, 498}));
  ASSERT_EQ(w.piles[9].heights.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(w.piles[9].heights[i], 0.4f * static_cast<float>(i / 2)) << i;
  EXPECT_EQ(w.piles[9].prev_left, 102);

  // Back to 40 px: every second column.
  step(w, quiet().add_window(9, {102, 298, 142, 498}));
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(w.piles[9].heights[i], 0.4f * static_cast<float>(i)) << i;

  // The pile runs of the frame follow too.
  bool found = false;
  for (const PileRun& r : w.pile_runs) {
    if (r.kind == RunKind::Window && r.key == 9) {
      EXPECT_EQ(r.x0, 102);
      EXPECT_EQ(r.base, 298);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST(WindowPiles, NarrowedWindowDropsTheIciclesBeyondItsEdge) {
  World w = test_world();
  step(w, quiet().add_window(9, {100, 300, 300, 500}));
  w.piles[9].icicles = {{20, 10, 20, 3, 0, 1}, {150, 10, 20, 3, 0, 1}, {60, 1.5f, 20, 3, 0, 1}, {190, 1, 20, 3, 0, 1}};
  step(w, quiet().add_window(9, {100, 300, 250, 500}));  // 150 wide: roots beyond 147 fall
  ASSERT_EQ(w.piles[9].icicles.size(), 2u);
  EXPECT_EQ(w.piles[9].icicles[0].root_x, 20);
  EXPECT_EQ(w.piles[9].icicles[1].root_x, 60);
  int falling = 0;
  for (const Particle& p : w.particles) {
    if (p.kind != ParticleKind::FallingIcicle) continue;
    ++falling;
    EXPECT_EQ(p.length, 10);  // the 1 px one melted away as it came loose
    EXPECT_EQ(p.radius, 3);
  }
  EXPECT_EQ(falling, 1);
}

TEST(WindowPiles, AClosedWindowsSnowFallsAsClumps) {
  World w = test_world();
  const Rect frame{400, 300, 500, 500};  // 50 columns
  step(w, quiet().add_window(9, frame));
  w.piles[9].heights.assign(50, 4.0f);
  w.piles[9].heights[49] = 0.5f;  // the last pair: 4.5 px of snow
  w.piles[9].icicles = {{30, 12, 20, 3, 0, 1}};
  const std::uint32_t ball = test::add_ball(w, 450, 290, 8);
  test::add_group(w, {ball}, SupportKind::Window, 50, 9);
  const float held = total(w.piles[9].heights);

  step(w, quiet());  // closed, minimised or cloaked: missing from the frame
  EXPECT_FALSE(w.piles.contains(9));
  float clumps = 0;
  int count = 0, icicles = 0;
  for (const Particle& p : w.particles) {
    if (p.kind == ParticleKind::Clump) {
      clumps += p.amount;
      ++count;
      EXPECT_GE(p.x, 398.0f);
      EXPECT_LE(p.x, 502.0f);
      EXPECT_LT(p.y, 300.0f);
      EXPECT_EQ(p.source_window, 0u);
    }
    if (p.kind == ParticleKind::FallingIcicle) ++icicles;
  }
  // Every pair of 8 px makes ceil(8 / 5) = 2 clumps; the last pair of 4.5 px one.
  EXPECT_EQ(count, 24 * 2 + 1);
  EXPECT_NEAR(clumps, held, 1e-3);
  EXPECT_EQ(icicles, 1);
  EXPECT_TRUE(w.figure_groups.empty());  // its snowman tumbles down with the snow
  EXPECT_EQ(w.figures.at(0).state, FigureState::Loose);

  // The clumps come down on the ground pile: the snow is there, less what impacts lose.
  run_frames(w, quiet(), 600);
  float air = 0;
  for (const Particle& p : w.particles) air += p.amount;
  EXPECT_EQ(air, 0);
  // The snowball lands hard beside it and chips snow of its own onto the ground.
  const float ball_snow = PI * 8 * 8 / 2;
  const Figure* landed = find_figure(w, ball);
  const float chipped = ball_snow - (landed ? landed->snow : 0.0f);
  const float ground = total(w.ground_piles[0].heights);
  EXPECT_GT(ground, 0.97f * held);
  EXPECT_LE(ground, held + chipped + 0.05f);

  // When it comes back it starts with an empty pile.
  step(w, quiet().add_window(9, frame));
  EXPECT_EQ(total(w.piles[9].heights), 0);
}

TEST(WindowPiles, WindowWithoutTopFlagOrTooNarrowLosesItsPile) {
  for (const DesktopWindow& gone : {DesktopWindow{9, {400, 300, 500, 500}, 0}, DesktopWindow{9, {400, 300, 403, 500}, 1}}) {
    World w = test_world();
    step(w, quiet().add_window(9, {400, 300, 500, 500}));
    w.piles[9].heights.assign(50, 3.0f);
    step(w, quiet().add_window(gone.hwnd, gone.frame, gone.top != 0));
    EXPECT_FALSE(w.piles.contains(9));
    EXPECT_FALSE(w.particles.empty());
  }
}

TEST(WindowPiles, VanishedPilesFallInHandleOrderAtTheParticleLimit) {
  World w = test_world();
  step(w, quiet().add_window(0x30, {100, 300, 200, 500}).add_window(0x10, {300, 300, 400, 500}).add_window(0x20, {500, 300, 600, 500}));
  for (auto& [hwnd, pile] : w.piles) {
    pile.heights.assign(pile.heights.size(), 4.0f);
    pile.seen = 0;  // as the window phase leaves them when none of the windows came
  }
  Particle filler;
  filler.kind = ParticleKind::Flake;
  filler.x = 1000;
  filler.y = 100;
  filler.depth = 0.9f;
  filler.life = -1;
  w.particles.assign(MAX_PARTICLES - 1, filler);
  drop_vanished_piles(w);
  ASSERT_EQ(w.particles.size(), MAX_PARTICLES);
  const Particle& clump = w.particles.back();
  EXPECT_EQ(clump.kind, ParticleKind::Clump);
  EXPECT_GE(clump.x, 298.0f);  // from the pile of 0x10
  EXPECT_LE(clump.x, 402.0f);
  EXPECT_TRUE(w.piles.empty());
}

TEST(ShedPile, ThrowsItsShareAndKeepsClearOfItsWindow) {
  World w = test_world();
  w.dt = 1.0f / 60;
  w.surfaces.push_back({{100, 300, 200, 500}, 7, 0.801f});
  std::vector<float> h(50, 6.0f);
  h[0] = h[1] = 0.02f;  // a pair of 0.04 px: thrown away as too little
  h[2] = h[3] = 0.9f;   // highest column below s: thrown away too
  shed_pile(w, 7, {100, 300, 200, 500}, 8, h, {0.35f, {300, -120}, 520, false});
  EXPECT_FLOAT_EQ(h[0], 0.02f * 0.65f);
  EXPECT_FLOAT_EQ(h[2], 0.9f * 0.65f);
  EXPECT_FLOAT_EQ(h[10], 6 * 0.65f);
  float thrown = 0;
  for (const Particle& p : w.particles) {
    thrown += p.amount;
    EXPECT_EQ(p.source_window, 7u);
    EXPECT_EQ(p.grace, 0.6f);
    EXPECT_FLOAT_EQ(p.depth, 0.799f);
    // Started on the snow, or beside the window over its rounded corners; moved back by one
    // frame of its own velocity.
    const float x0 = p.x + p.vx * w.dt, y0 = p.y + p.vy * w.dt;
    EXPECT_TRUE(y0 <= 299.0f || x0 == 99.5f || x0 == 200.5f) << x0 << " " << y0;
  }
  EXPECT_NEAR(thrown, 46 * 6 * 0.35f, 1e-3);

  // All of it, with no source window: every height becomes 0.
  std::vector<float> all(50, 2.5f);
  shed_pile(w, std::nullopt, {100, 300, 200, 500}, 0, all, {1, {0, 20}, 18, true});
  EXPECT_EQ(total(all), 0);
}

TEST(ShedPile, AThrowLiftsTheSnowAndAFallDoesNot) {
  // The same draws with and without the falling flag: only the lift of 0.3 E upwards differs.
  const auto shed = [](bool falling) {
    World w = test_world(4);
    w.dt = 1.0f / 60;
    std::vector<float> h(50, 6.0f);
    shed_pile(w, 7, {100, 300, 200, 500}, 0, h, {1, {0, 0}, 100, falling});
    return w.particles;
  };
  const std::vector<Particle> thrown = shed(false), fallen = shed(true);
  ASSERT_EQ(thrown.size(), fallen.size());
  ASSERT_FALSE(thrown.empty());
  for (std::size_t i = 0; i < thrown.size(); ++i) {
    EXPECT_NEAR(thrown[i].vy, fallen[i].vy - 30, 1e-4f) << i;
    EXPECT_EQ(thrown[i].vx, fallen[i].vx) << i;
  }
}

TEST(CornerProfile, EdgeValues) {
  const Rect w{100, 300, 200, 500};
  struct Case {
    float r, x, drop, factor;
  };
  const Case cases[] = {
      {8, 100, 8 - std::sqrt(64 - 56.25f), 0.4375f},   // the end pixel: d = 0.5
      {8, 199, 8 - std::sqrt(64 - 56.25f), 0.4375f},   // the other end pixel
      {8, 250, 8 - std::sqrt(64 - 56.25f), 0.4375f},   // beyond the edge: the end pixel's
      {8, 40, 8 - std::sqrt(64 - 56.25f), 0.4375f},
      {8, 104.7f, 8 - std::sqrt(64 - 3.5f * 3.5f), 0.25f + 0.75f * std::sqrt(4.5f / 8)},
      {8, 108, 0, 1},                                  // d = 8.5: past the corner
      {8, 150, 0, 1},
      {0, 100, 0, 1},                                  // square corners
      {0.9f, 100, 0, 1},
  };
  for (const Case& c : cases) {
    const CornerProfile p = corner_profile(w, c.r, c.x);
    EXPECT_NEAR(p.drop, c.drop, 1e-5f) << c.r << " at " << c.x;
    EXPECT_NEAR(p.factor, c.factor, 1e-6f) << c.r << " at " << c.x;
  }
}

}  // namespace
}  // namespace korvel
