/*
 * Checks how snow levels out in a window pile and how relaxation passes follow simulated time. The
 * pile tests build a one-window world, call relax_window_piles directly and read the column
 * heights. Snow leaving over an end first waits in pile_scratch.end_spills and becomes particles
 * when spawn_end_spills runs, so its sum is checked in both places. The clock test drives
 * advance_relax_clock alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/relax.h"
#include "sim/sim.h"
#include "sim/snowphys.h"
#include "support/pile_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::OnePile;
using test::test_world;
using test::total;

// One window pile at x = 100, y = 400 for the relaxation to run on, with its angles and frame time.
OnePile relaxing_pile(std::vector<float> heights, float repose = 45, float slide = 45, float dt = 1.0f / 60) {
  // Columns are 2 px wide, so 5 heights give a window from 100 to 110. The size has to be read
  // before the next line moves the vector away.
  const std::int32_t right = 100 + 2 * static_cast<std::int32_t>(heights.size());
  OnePile p(std::move(heights), {100, 400, right, 700}, 2, 13);
  p.w.dt = dt;
  p.w.physics.repose_angle = repose;
  p.w.physics.slide_angle = slide;
  return p;
}

TEST(RelaxWindowPiles, StepsOfReposeAndSlide) {
  // At 45 degrees neighbouring columns may differ by 2 x tan 45 = 2. The step of 3 is 1 too high,
  // so half of that moves and leaves 2.5 and 0.5; the lone 2 is exactly at the limit.
  OnePile even = relaxing_pile({3, 0, 0, 2, 0});
  relax_window_piles(even.w);
  EXPECT_NEAR(even.h()[0] - even.h()[1], 2, 1e-5);  // each moved 0.5
  EXPECT_NEAR(even.h()[0], 2.5f, 1e-5);
  EXPECT_NEAR(total(even.h()), 5, 1e-5);

  // The repose angle decides whether a step slides, the slide angle where it stops: 3 exceeds 2,
  // so the step drops to 2 x tan 30 = 1.155, leaving about 2.08 and 0.92.
  OnePile shallow = relaxing_pile({3, 0}, 45, 30);
  relax_window_piles(shallow.w);
  EXPECT_NEAR(shallow.h()[0] - shallow.h()[1], 2 * std::tan(30 * std::numbers::pi_v<float> / 180), 1e-4);

  OnePile single = relaxing_pile({40});
  relax_window_piles(single.w);
  EXPECT_EQ(single.h()[0], 40);  // one column: never relaxed, never spilled
  EXPECT_TRUE(single.w.pile_scratch.end_spills.empty());

  OnePile paused = relaxing_pile({20, 0, 0, 20});
  paused.w.paused = {{0, 0, 1920, 1080}};
  relax_window_piles(paused.w);
  EXPECT_EQ(paused.h(), (std::vector<float>{20, 0, 0, 20}));
  EXPECT_TRUE(paused.w.pile_scratch.end_spills.empty());
}

TEST(RelaxWindowPiles, EveryKindSettlesToItsAngleOfRepose) {
  for (const char* kind : {"dry_powder", "fresh", "settled", "wet_sticky", "icy"}) {
    OnePile p = relaxing_pile(std::vector<float>(60, 0.0f));
    // The preset replaces the angles that relaxing_pile set, so the limit below is computed from
    // it.
    p.w.physics = *snow_kind_preset(kind);
    p.h()[30] = 120;
    for (int frame = 0; frame < 600; ++frame) relax_window_piles(p.w);
    const float limit = 2 * std::tan(p.w.physics.repose_angle * std::numbers::pi_v<float> / 180);
    for (std::size_t i = 1; i < 60; ++i) EXPECT_LE(std::fabs(p.h()[i] - p.h()[i - 1]), limit + 1e-3) << kind << " " << i;
    EXPECT_NEAR(total(p.h()), 120, 1e-2) << kind;  // nothing reached the ends
  }
}

TEST(RelaxWindowPiles, SnowHeapedAtAnEndSpillsOverIt) {
  OnePile edge = relaxing_pile({9, 9, 9, 9, 9, 9, 9, 9});
  relax_window_piles(edge.w);
  EXPECT_TRUE(edge.w.pile_scratch.end_spills.empty());  // 9 s exactly stays

  for (const float radius : {0.0f, 8.0f}) {
    // A flat 10 has no steps to relax, so only the ends give way: their five columns keep 2.25,
    // 2.7, 3.15, 3.6 and 4.05, counted inwards.
    OnePile p = relaxing_pile(std::vector<float>(40, 10.0f));
    p.w.corner_radius = radius;
    relax_window_piles(p.w);
    // w = 5 columns from each end keep (0.5 + 0.5 j / 5) x 4.5.
    for (std::size_t j = 0; j < 5; ++j) {
      EXPECT_NEAR(p.h()[j], (0.5f + 0.1f * static_cast<float>(j)) * 4.5f, 1e-5);
      EXPECT_NEAR(p.h()[39 - j], (0.5f + 0.1f * static_cast<float>(j)) * 4.5f, 1e-5);
    }
    const std::vector<EndSpill>& spills = p.w.pile_scratch.end_spills;
    ASSERT_FALSE(spills.empty());
    float spilled = 0;
    for (const EndSpill& e : spills) {
      spilled += e.amount;
      const bool left = e.vx < 0;
      EXPECT_GE(std::fabs(e.vx), 30);
      EXPECT_LE(std::fabs(e.vx), 55);
      // Above its column, or, over a rounded corner, just outside the window's side.
      const float outside = left ? 99.5f : 180.5f;
      if (radius == 0) {
        EXPECT_NE(e.x, outside);
      }
      // Spills at the outside x skip the height check; the others must start above the window top
      // at 400 and within 10 px of their end, the width of five columns.
      if (e.x != outside) {
        EXPECT_LT(e.y, 399.0f);
        EXPECT_TRUE(left ? e.x < 110 : e.x > 170) << e.x;
      }
    }
    EXPECT_NEAR(spilled + total(p.h()), 400, 1e-3);
    // They become clumps only after the ground piles relaxed.
    EXPECT_TRUE(p.w.particles.empty());
    const std::size_t count = spills.size();
    spawn_end_spills(p.w);
    EXPECT_EQ(p.w.particles.size(), count);
    float clumps = 0;
    for (const Particle& c : p.w.particles) clumps += c.amount;
    EXPECT_NEAR(clumps, spilled, 1e-4);
  }
}

TEST(RelaxClock, PassesFollowSimulatedTimeNotFrames) {
  // A second of snow gets 60 passes at every frame rate, in alternating directions.
  for (const int fps : {30, 60, 144, 240}) {
    World w = test_world();
    w.dt = 1.0f / static_cast<float>(fps);
    int passes = 0, flips = 0;
    bool last = w.relax_clock.left_to_right;
    for (int frame = 0; frame < fps; ++frame) {
      advance_relax_clock(w);
      passes += w.relax_clock.passes;
      // At 144 or 240 frames a second some frames have no pass, so a flip counts only in a frame
      // that has one.
      if (w.relax_clock.passes > 0 && w.relax_clock.left_to_right != last) ++flips;
      last = w.relax_clock.left_to_right;
      EXPECT_LE(w.relax_clock.passes, 4);
    }
    EXPECT_NEAR(passes, 60, 1) << fps;
    EXPECT_GE(flips, std::min(fps, 60) - 1) << fps;
  }
  World w = test_world();
  w.dt = 0.05f;
  advance_relax_clock(w);
  EXPECT_EQ(w.relax_clock.passes, 3);
}

}  // namespace
}  // namespace korvel
