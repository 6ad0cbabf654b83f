// Where the snow goes over whole runs: what leaves the air lands in piles, and a few minutes of
// heavy snow over a hand-made desktop end up on the window tops and the ground.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "sim/sim.h"
#include "support/sim_frames.h"
#include "support/particle_fixture.h"

namespace korvel {
namespace {

using test::Frames;
using test::test_world;

double pile_snow(const World& w) {
  double sum = 0;
  for (const auto& [hwnd, pile] : w.piles) sum += std::accumulate(pile.heights.begin(), pile.heights.end(), 0.0);
  for (const GroundPile& g : w.ground_piles) sum += std::accumulate(g.heights.begin(), g.heights.end(), 0.0);
  return sum;
}

double air_snow(const World& w) {
  double sum = 0;
  for (const Particle& p : w.particles) sum += p.amount;
  return sum;
}

// The snow the snowfall brought: a flake keeps its sway phase and frequency for life, so the
// pair tells the flakes apart; new ones enter above the screen (or everywhere, in the seeding).
class SnowLedger {
 public:
  void count_new(const World& w, bool everywhere) {
    for (const Particle& p : w.particles) {
      if (p.kind != ParticleKind::Flake || !(p.amount > 0) || (!everywhere && p.y >= 0)) continue;
      const std::uint64_t key = (std::uint64_t{std::bit_cast<std::uint32_t>(p.phase)} << 32) |
                                std::bit_cast<std::uint32_t>(p.sway_freq);
      if (seen_.insert(key).second) brought_ += p.amount;
    }
  }
  double brought() const { return brought_; }

 private:
  std::unordered_set<std::uint64_t> seen_;
  double brought_ = 0;
};

Particle middle_flake(float x, float y, float amount) {
  return test::make_particle({.x = x, .y = y, .vy = 40, .radius = 1.2f, .fall_speed = 40, .depth = 0.55f,
                              .response = 0.6f, .amount = amount, .life = -1});
}

TEST(SnowBudget, WhatLeavesTheAirLandsInPiles) {
  // Flakes over two front-most windows and the open ground, nothing falling besides them.
  World w = test_world(21);
  w.gust_next = 1e9;  // no gust blows snow off the piles and past the screen's ends
  const FrameInput input = Frames().rate(0).add_window(1, {300, 500, 900, 800}).add_window(2, {1100, 300, 1700, 700});
  step(w, input);
  w.particles.clear();
  for (int i = 0; i < 300; ++i) {
    const float x = 400 + 4.0f * static_cast<float>(i % 100);
    w.particles.push_back(middle_flake(x, 420 + static_cast<float>(i / 100) * 10, 1 + 0.01f * static_cast<float>(i)));
    w.particles.push_back(middle_flake(x + 800, 220 + static_cast<float>(i / 100) * 10, 2));
    w.particles.push_back(middle_flake(x - 300, 850, 3));  // between the windows and the ground
  }
  const double in_air = air_snow(w);
  test::run_frames(w, input, 60 * 30);
  EXPECT_TRUE(w.particles.empty());
  EXPECT_NEAR(pile_snow(w), in_air, 1e-4 * in_air);
  EXPECT_GT(std::accumulate(w.piles[1].heights.begin(), w.piles[1].heights.end(), 0.0f), 0);
  EXPECT_GT(std::accumulate(w.piles[2].heights.begin(), w.piles[2].heights.end(), 0.0f), 0);
}

// The mean height over the columns of a window's pile that its pile runs show.
float visible_mean(const World& w, std::uint64_t hwnd) {
  const Pile& pile = w.piles.at(hwnd);
  double sum = 0;
  int count = 0;
  for (const PileRun& run : w.pile_runs) {
    if (run.kind != RunKind::Window || run.key != hwnd) continue;
    for (std::int32_t c = (run.x0 - run.origin) / 2; c < (run.x1 - run.origin) / 2; ++c) {
      sum += pile.heights[static_cast<std::size_t>(c)];
      ++count;
    }
  }
  return count ? static_cast<float>(sum / count) : 0;
}

TEST(SnowBudget, MinutesOfHeavySnowLieOnTheWindowsAndTheGround) {
  World w = test_world(0x5eed);
  // Three windows side by side and one behind two of them, on one 1920 x 1080 monitor.
  const FrameInput desk = Frames()
                              .rate(2.2f)
                              .add_window(1, {200, 400, 700, 800})
                              .add_window(2, {900, 250, 1300, 700})
                              .add_window(3, {1450, 500, 1800, 900})
                              .add_window(4, {1150, 550, 1550, 850});
  SnowLedger ledger;
  step(w, desk);
  ledger.count_new(w, true);
  for (int frame = 1; frame < 60 * 60; ++frame) {
    step(w, desk);
    ledger.count_new(w, false);
  }
  // After a minute, before any pile is full, the snow the snowfall brought is in the piles or
  // still in the air, less what drifted past the screen's ends (about 6 %) or into a window's
  // side and so behind it (about 11 %): a fifth in all with this seed, a quarter allowed. No snow
  // comes from anywhere else.
  const double brought = ledger.brought();
  const double kept = pile_snow(w) + air_snow(w);
  EXPECT_LE(kept, brought * 1.0001);
  EXPECT_GE(kept, brought * 0.75) << "kept " << kept << " of " << brought;

  // Two more minutes: snow lies on the visible part of every window top (the front ones full)
  // and on the ground, none above its pile's cap.
  for (int frame = 0; frame < 60 * 120; ++frame) step(w, desk);
  for (std::uint64_t hwnd : {1u, 2u, 3u}) EXPECT_GT(visible_mean(w, hwnd), 12.0f) << hwnd;
  EXPECT_GT(visible_mean(w, 4), 2.0f);
  for (std::uint64_t hwnd : {1u, 2u, 3u, 4u}) {
    for (float c : w.piles[hwnd].heights) ASSERT_LE(c, 16.001f);
  }
  const std::vector<float>& ground = w.ground_piles[0].heights;
  const float ground_mean = std::accumulate(ground.begin(), ground.end(), 0.0f) / static_cast<float>(ground.size());
  EXPECT_GT(ground_mean, 2.0f);
  for (float c : ground) ASSERT_LE(c, 26.001f);
}

}  // namespace
}  // namespace korvel
