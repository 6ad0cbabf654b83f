#include <gtest/gtest.h>

#include <cmath>

#include "sim/icicles.h"
#include "sim/relax.h"
#include "sim/sim.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::Frames;
using test::test_world;

// A window of the given width whose pile has carried thick snow for a minute, on a monitor
// whose ground line lies far below it.
World laden(std::int32_t width, std::int32_t bottom = 600) {
  World w = test_world(17);
  step(w, Frames().rate(0).add_window(3, {100, 300, 100 + width, bottom}));
  Pile& p = w.piles.at(3);
  p.heights.assign(p.heights.size(), 8.0f);
  p.laden_time = 60;
  w.dt = 1.0f / 60;
  return w;
}

std::size_t grown_after(World& w, int seconds) {
  for (int i = 0; i < 60 * seconds; ++i) update_icicles(w);
  return w.piles.at(3).icicles.size();
}

TEST(Icicles, HowManyAWindowCarries) {
  for (const auto& [width, most] : std::vector<std::pair<int, std::size_t>>{{60, 1}, {109, 1}, {220, 4}, {800, 14}}) {
    World w = laden(width);
    const std::size_t n = grown_after(w, 2000);
    EXPECT_GE(n, most) << width;
    EXPECT_LE(n, most + 1) << width;  // a sister may come with the last one
  }
  World narrow = laden(30);
  EXPECT_EQ(grown_after(narrow, 600), 0u);
  World low = laden(400, 1040 - 11);  // its bottom 11 px above the ground line
  EXPECT_EQ(grown_after(low, 600), 0u);
  World fresh = laden(400);
  fresh.piles.at(3).laden_time = 0;
  EXPECT_EQ(grown_after(fresh, 30), 0u);  // 30 s of thick snow is not yet enough
}

// In a frame the relaxation reads the piles just before the icicles: a pile counts its laden
// time the same whether or not it ran first, thin or thick, just under or over the laden depth,
// settled or with a heap the passes even out.
TEST(Icicles, LadenTimeIsTheSameAfterTheRelaxation) {
  for (const auto& [depth, heap] : std::vector<std::pair<float, float>>{
           {0.0f, 0.01f}, {2.4f, 0.01f}, {2.48f, 0.01f}, {2.6f, 0.01f}, {8.0f, 0.01f}, {2.6f, 20.0f}}) {
    World alone = laden(400), relaxed = laden(400);
    for (World* w : {&alone, &relaxed}) {
      Pile& p = w->piles.at(3);
      p.heights.assign(p.heights.size(), depth);
      p.heights[p.heights.size() / 2] = depth + heap;  // a highest column inside
      p.laden_time = 1;
    }
    for (int i = 0; i < 60; ++i) {
      update_icicles(alone);
      relax_window_piles(relaxed);
      update_icicles(relaxed);
    }
    const float t = alone.piles.at(3).laden_time;
    EXPECT_EQ(relaxed.piles.at(3).laden_time, t) << depth;
    EXPECT_NEAR(t, depth > 2.5f ? 2.0f : 0.5f, 0.01f) << depth;
  }
}

TEST(Icicles, FormAboutOnceInFourteenSeconds) {
  int formed = 0;
  for (int round = 0; round < 40; ++round) {
    World w = laden(2000);
    w.rng += static_cast<std::uint64_t>(round) * 2;
    formed += static_cast<int>(grown_after(w, 20));
  }
  // 0.07 a second, plus the sisters of the long ones.
  EXPECT_GT(formed, static_cast<int>(0.07 * 20 * 40 * 0.8));
  EXPECT_LT(formed, static_cast<int>(0.07 * 20 * 40 * 1.6));
}

TEST(Icicles, GrowOnePercentOfTheirFullLengthASecond) {
  World w = laden(400);
  w.piles.at(3).laden_time = 0;
  w.piles.at(3).heights.assign(200, 0.0f);
  w.piles.at(3).icicles = {{50, 0.5f, 47, 4, 0, 3}};
  for (int i = 0; i < 60 * 50; ++i) update_icicles(w);
  EXPECT_NEAR(w.piles.at(3).icicles[0].length, 0.5f + 23.5f, 0.05f);
  for (int i = 0; i < 60 * 48; ++i) update_icicles(w);
  EXPECT_LT(w.piles.at(3).icicles[0].length, 47);
  for (int i = 0; i < 60; ++i) update_icicles(w);
  EXPECT_EQ(w.piles.at(3).icicles[0].length, 47);
}

TEST(Icicles, DripOnlyInThawWeather) {
  World w = laden(400);
  w.piles.at(3).laden_time = 0;
  w.piles.at(3).icicles = {{50, 20, 20, 4, 0, 0.2f}, {150, 5, 5, 4, 0, 0.2f}};
  for (int i = 0; i < 600; ++i) update_icicles(w);
  EXPECT_TRUE(w.particles.empty());
  EXPECT_GE(w.piles.at(3).icicles[0].drip_timer, 1);

  w.melt = true;
  std::vector<double> drops;
  for (int i = 0; i < 60 * 60; ++i) {
    const std::size_t before = w.particles.size();
    update_icicles(w);
    if (w.particles.size() > before) drops.push_back(i / 60.0);
  }
  ASSERT_GE(drops.size(), 6u);
  EXPECT_GE(drops[0], 0.9);
  EXPECT_LE(drops[0], 1.1);  // the timer was raised to 1 s while it froze
  for (std::size_t i = 1; i < drops.size(); ++i) {
    EXPECT_GE(drops[i] - drops[i - 1], 2.5 - 0.02);
    EXPECT_LE(drops[i] - drops[i - 1], 8.5 + 0.02);
  }
  for (const Particle& p : w.particles) {
    EXPECT_EQ(p.kind, ParticleKind::Drop);
    EXPECT_EQ(p.x, 150);  // only the long icicle drips: left + root + bend
    EXPECT_EQ(p.y, 600 + 20 + 1);
  }
}

TEST(Icicles, ADripBehindAWindowInFrontIsNotSeen) {
  World w = test_world(17);
  step(w, Frames().rate(0).add_window(8, {100, 550, 500, 900}).add_window(3, {100, 300, 500, 600}));
  w.dt = 1.0f / 60;
  w.melt = true;
  w.piles.at(3).icicles = {{50, 20, 20, 4, 0, 0.01f}};
  update_icicles(w);
  EXPECT_TRUE(w.particles.empty());
  EXPECT_GT(w.piles.at(3).icicles[0].drip_timer, 2);
}

TEST(Icicles, ShakenLooseTheyFallAndShortOnesVanish) {
  World w = test_world();
  w.dt = 1.0f / 60;
  std::vector<Icicle> list{{10, 1.9f, 20, 3, 0, 1}, {40, 12, 20, 3, 0, 1}};
  drop_icicles(w, 100, 600, list, {300, 0});
  EXPECT_TRUE(list.empty());
  ASSERT_EQ(w.particles.size(), 1u);
  const Particle& p = w.particles[0];
  EXPECT_EQ(p.kind, ParticleKind::FallingIcicle);
  EXPECT_EQ(p.x, 140);
  EXPECT_EQ(p.y, 606);
  EXPECT_EQ(p.length, 12);
  EXPECT_EQ(p.radius, 3);
  EXPECT_LE(std::fabs(p.spin), 5);
  EXPECT_GE(p.vx, 150 - 50);
  EXPECT_LE(p.vx, 150 + 50);
}

}  // namespace
}  // namespace korvel
