#include <gtest/gtest.h>

#include <cstring>

#include "sim/rng.h"
#include "sim/sim.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::Frames;
using test::test_world;

TEST(Rng, XorshiftSequenceAndUniformDraws) {
  std::uint64_t x = 1;
  EXPECT_EQ(next_u64(x), 0x40822041u);
  EXPECT_EQ(next_u64(x), 0x100041060c011441u);
  EXPECT_EQ(next_u64(x), 0x9b1e842f6e862629u);

  std::uint64_t y = 1;
  EXPECT_EQ(uniform(y), 0.0f);
  EXPECT_FLOAT_EQ(uniform(y), 0.0625038743f);
  EXPECT_FLOAT_EQ(uniform(y), 0.6059343815f);

  std::uint64_t z = FALLBACK_SEED;
  EXPECT_FLOAT_EQ(uniform(z), 0.8597940803f);
  EXPECT_EQ(z, 0xdc1b77ae0bf34dadu);
}

TEST(Rng, UniformStaysBelowOneAndTheStateNeverZero) {
  // A state whose successor has all top 24 bits set gives the largest draw, still below 1.
  std::uint64_t x = 0x123456789abcdefu;
  float largest = 0;
  for (int i = 0; i < 200000; ++i) {
    const float u = uniform(x);
    ASSERT_NE(x, 0u);
    ASSERT_LT(u, 1.0f);
    largest = std::max(largest, u);
  }
  EXPECT_GT(largest, 0.99f);
  EXPECT_LT(1.0f - 1.0f / 16777216.0f, 1.0f);  // the largest possible draw is a float below 1
}

TEST(Rng, SeedFromTheClock) {
  EXPECT_EQ(seed_from_unix_nanos(1700000000000000000), 1700000000000000001u);
  EXPECT_EQ(seed_from_unix_nanos(0), 1u);
  EXPECT_EQ(seed_from_unix_nanos(-100), FALLBACK_SEED);
}

TEST(SnowPhysics, PresetsByExactName) {
  struct Row {
    const char* name;
    SnowPhysics values;
  };
  const Row rows[] = {
      {"dry_powder", {120, 400, 10000, 0, 0.2f, 0.25f, 0.95f, 1.8f, 1, 0.6f, 1, 45, 33}},
      {"fresh", {250, 1000, 10000, 30, 0.3f, 0.25f, 0.7f, 1, 1, 1, 1, 55, 38}},
      {"settled", {320, 2500, 10000, 60, 0.35f, 0.25f, 0.6f, 0.7f, 1, 1.3f, 1, 65, 40}},
      {"wet_sticky", {500, 6000, 10000, 400, 0.5f, 0.25f, 0.5f, 0.25f, 0.6f, 1.8f, 1, 75, 45}},
      {"icy", {450, 4000, 10000, 20, 0.15f, 0.3f, 0.55f, 0.5f, 1.3f, 1.5f, 1, 50, 30}},
  };
  for (std::uint8_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].name);
    ASSERT_EQ(snow_kind_preset(rows[i].name), rows[i].values);
    EXPECT_EQ(snow_kind_name(i), rows[i].name);
  }
  for (const char* wrong : {"Fresh", "fresh ", "", "ICY", "wet-sticky", "fres"}) {
    EXPECT_FALSE(snow_kind_preset(wrong).has_value()) << '"' << wrong << '"';
  }
  EXPECT_EQ(snow_kind_name(7), "icy");
  EXPECT_EQ(snow_kind_name(255), "icy");
}

TEST(World, FirstValues) {
  World w = new_world(1, 1.25f);
  std::uint64_t rng = 1;
  const float u = uniform(rng);
  EXPECT_EQ(w.rng, rng);  // seeded, then advanced once by the first gust time
  EXPECT_EQ(w.gust_next, 15 + 30 * u);
  EXPECT_EQ(w.gust_start, -100);
  EXPECT_EQ(w.wake_side, 1);
  EXPECT_EQ(w.drift, 1);
  EXPECT_EQ(w.next_figure_id, 1u);
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
  EXPECT_EQ(w.tree_drop.index, -1);
  EXPECT_GE(w.particles.capacity(), INITIAL_PARTICLE_ROOM);
  EXPECT_EQ(w.physics, *snow_kind_preset("fresh"));
  EXPECT_EQ(w.scale, 1.25f);
  EXPECT_EQ(w.time, 0);
  EXPECT_FALSE(w.seeded);
  EXPECT_FALSE(w.held.has_value());
  EXPECT_FALSE(w.picked_tree.has_value());
  for (const TrailRecord& t : w.trail) EXPECT_FALSE(t.alive);
  EXPECT_EQ(new_world(1, 0.2f).scale, 0.5f);  // the scale is at least 0.5
}

TEST(World, ClockKeepsAdvancingAfterDaysOfUptime) {
  World w = test_world();
  w.time = 40.0 * 24 * 3600;  // forty days
  const double before = w.time;
  step(w, Frames().rate(0).dt(1.0f / 144));
  EXPECT_GT(w.time, before);
  EXPECT_NEAR(w.time - before, 1.0 / 144, 1e-6);
}

// The whole particle list, compared field by field.
bool same_particles(const World& a, const World& b) {
  if (a.particles.size() != b.particles.size()) return false;
  for (std::size_t i = 0; i < a.particles.size(); ++i) {
    if (std::memcmp(&a.particles[i], &b.particles[i], sizeof(Particle)) != 0) return false;
  }
  return true;
}

void run_script(World& w) {
  Frames f;
  f.add_monitor({1920, 0, 3840, 1080}).add_window(11, {100, 300, 900, 800}).add_window(12, {600, 200, 1500, 700});
  for (int i = 0; i < 2000; ++i) {
    f.cursor(100.0f + static_cast<float>(i % 900), 500);
    if (i == 600) w.blizzard = true;    // a blizzard phase
    if (i == 1200) w.blizzard = false;
    if (i == 1400) f.pause({0, 0, 1920, 1080});
    if (i == 1700) f.resume();
    f.dt(i % 7 == 0 ? 0.04f : 1.0f / 60);
    step(w, f);
  }
}

TEST(World, SameSeedSameInputsStayIdentical) {
  World a = test_world(0x5eed);
  World b = test_world(0x5eed);
  World c = test_world(0x5eed + 1);
  run_script(a);
  run_script(b);
  run_script(c);
  ASSERT_GT(a.particles.size(), 1000u);
  EXPECT_TRUE(same_particles(a, b));
  EXPECT_EQ(a.rng, b.rng);
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.gust, b.gust);
  EXPECT_EQ(a.ground_piles, b.ground_piles);
  EXPECT_EQ(a.pile_runs, b.pile_runs);
  EXPECT_FALSE(same_particles(a, c));
}

}  // namespace
}  // namespace korvel
