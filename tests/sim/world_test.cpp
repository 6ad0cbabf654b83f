#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "sim/rng.h"
#include "sim/figures.h"
#include "sim/regions.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"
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

  // The state before one whose top 24 bits are all set gives the largest draw there is.
  const auto undo_left = [](std::uint64_t v, int k) {
    std::uint64_t x = v;
    for (int i = 0; i < 64 / k; ++i) x = v ^ (x << k);
    return x;
  };
  const auto undo_right = [](std::uint64_t v, int k) {
    std::uint64_t x = v;
    for (int i = 0; i < 64 / k; ++i) x = v ^ (x >> k);
    return x;
  };
  const std::uint64_t top = 0xffffff0000000001u;
  std::uint64_t before = undo_left(undo_right(undo_left(top, 17), 7), 13);
  const float most = uniform(before);
  EXPECT_EQ(before, top);
  EXPECT_EQ(most, 16777215.0f / 16777216.0f);
  EXPECT_LT(most, 1.0f);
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
  // A blizzard at the particle limit spills over more window ends as its piles fill: one
  // allocation every few hundred warm frames when the list grew on demand.
  EXPECT_GE(w.pile_scratch.end_spills.capacity(), END_SPILL_ROOM);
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

// Every field of the two worlds' state, compared value by value (never their padding bytes).
// The working lists of the step and the scene builder's output are left out: the next step
// overwrites them.
void expect_same_world(const World& a, const World& b) {
#define EXPECT_SAME(field) EXPECT_TRUE(a.field == b.field) << #field
  EXPECT_SAME(picked_tree);
  EXPECT_SAME(particles);
  EXPECT_SAME(ground_piles);
  EXPECT_SAME(monitors);
  EXPECT_SAME(pile_runs);
  EXPECT_SAME(windows);
  EXPECT_SAME(splats);
  ASSERT_EQ(a.figures.size(), b.figures.size());
  for (std::size_t i = 0; i < a.figures.size(); ++i) {
    const Figure& f = a.figures[i];
    const Figure& g = b.figures[i];
    EXPECT_TRUE(std::tie(f.seed, f.id, f.x, f.y, f.vx, f.vy, f.r, f.snow, f.roll, f.offset, f.pass_until, f.state) ==
                std::tie(g.seed, g.id, g.x, g.y, g.vx, g.vy, g.r, g.snow, g.roll, g.offset, g.pass_until, g.state))
        << "figure " << i;
    EXPECT_EQ(f.dress != nullptr, g.dress != nullptr) << "figure " << i;
    if (f.dress && g.dress) {
      EXPECT_TRUE(*f.dress == *g.dress) << "dress of figure " << i;
    }
  }
  EXPECT_SAME(figure_groups);
  EXPECT_SAME(grab_regions);
  EXPECT_SAME(paused);
  EXPECT_SAME(surfaces);
  ASSERT_EQ(a.trees.size(), b.trees.size());
  for (std::size_t i = 0; i < a.trees.size(); ++i) {
    EXPECT_TRUE(std::tie(a.trees[i].config_index, a.trees[i].covered, a.trees[i].removed) ==
                std::tie(b.trees[i].config_index, b.trees[i].covered, b.trees[i].removed))
        << "tree " << i;
  }
  EXPECT_SAME(held);
  EXPECT_SAME(tree_drop);
  EXPECT_SAME(trail);
  EXPECT_SAME(rng);
  EXPECT_SAME(piles);
  EXPECT_SAME(screen);
  EXPECT_SAME(cursor_vel);
  EXPECT_SAME(trail_next);
  EXPECT_SAME(cursor);
  EXPECT_SAME(prev_cursor);
  EXPECT_SAME(foreground);
  EXPECT_SAME(held_tree);
  EXPECT_SAME(scale);
  EXPECT_SAME(time);
  EXPECT_SAME(wake_carry);
  EXPECT_SAME(wake_side);
  EXPECT_SAME(spawn_acc);
  EXPECT_SAME(gust_start);
  EXPECT_SAME(gust_duration);
  EXPECT_SAME(gust_strength);
  EXPECT_SAME(gust_next);
  EXPECT_SAME(gust);
  EXPECT_SAME(next_figure_id);
  EXPECT_SAME(corner_radius);
  EXPECT_SAME(dt);
  EXPECT_SAME(storm);
  EXPECT_SAME(drift);
  EXPECT_SAME(weather_drift);
  EXPECT_SAME(gustiness);
  EXPECT_SAME(physics);
  EXPECT_SAME(shift);
  EXPECT_SAME(seeded);
  EXPECT_SAME(parity);
  EXPECT_SAME(hide_snowmen);
  EXPECT_SAME(hurry_snowmen);
  EXPECT_SAME(blizzard);
  EXPECT_SAME(melt);
  EXPECT_SAME(trees_synced);
  EXPECT_SAME(animations_off);
  EXPECT_SAME(tree_edit_mode);
  EXPECT_SAME(figure_circles);
  EXPECT_SAME(relax_clock);
  EXPECT_SAME(motion_time);
#undef EXPECT_SAME
}

// What happened in a scripted run, so the test can tell that each part of it took place.
struct Happened {
  bool thrown = false, shed = false, scooped = false, hid = false, cleared = false;
};

// Half a minute of a busy desktop: snow on two monitors and three windows, one of them dragged,
// shaken and flung, one resized live, one closed and opened again; a snowball scooped, rolled and
// thrown; a snowman that hides and comes back; a thaw, a paused monitor, a blizzard and the
// snow cleared; uneven frames throughout.
Happened run_busy_desktop(World& w, int frames = 1800) {
  Happened seen;
  w.corner_radius = 8;
  Frames f;
  f.add_monitor({1920, 0, 3840, 1080}).rate(1.5f);
  std::int32_t x11 = 300, w13 = 500;
  float cursor_x = 200;
  for (int i = 0; i < frames; ++i) {
    if (i >= 300 && i < 420) x11 += 5;                            // dragged at 300 px/s
    if (i >= 420 && i < 480) x11 += (i / 18) % 2 == 0 ? 14 : -14;  // shaken
    if (i >= 480 && i < 510) x11 += 50;                            // flung
    if (i == 510) x11 = 300;
    if (i >= 520 && i < 600) w13 += i % 40 < 20 ? 3 : -3;          // resized live
    f.clear_windows();
    f.add_window(11, {x11, 400, x11 + 600, 900});
    if (i < 600 || i >= 660) f.add_window(12, {1000, 300, 1700, 800});  // closed for a second
    f.add_window(13, {2200, 500, 2200 + w13, 900});

    // The cursor sweeps along the ground, then carries a scooped ball and throws it.
    if (i < 700) cursor_x = 200 + static_cast<float>((i * 9) % 1400);
    if (i == 690) {  // a drift of snow where the ball is scooped and rolled
      std::fill(w.ground_piles[0].heights.begin() + 620, w.ground_piles[0].heights.begin() + 700, 6.0f);
    }
    if (i == 700) {
      cursor_x = 1300;
      seen.scooped = scoop_snowball(w, cursor_x, 1036);
    }
    if (i > 700 && i <= 760) cursor_x += 4;
    if (i > 760 && i <= 770) cursor_x += 40;
    f.cursor(cursor_x, i > 760 && i <= 770 ? 1036 - 20.0f * static_cast<float>(i - 760) : 1036);
    if (i == 771) {
      release_held(w);
      seen.thrown = !w.held && !w.figures.empty() && w.figures.back().state == FigureState::Loose;
    }
    if (i == 800) {
      const std::uint32_t bottom = test::add_ball(w, 0, 0, 14), top = test::add_ball(w, 0, 0, 9);
      test::add_group(w, {bottom, top}, SupportKind::Window, 300, 12);
      test::dress(w, top);
    }
    if (i == 820) w.hide_snowmen = true;
    if (i == 1000) {
      for (const FigureGroup& g : w.figure_groups) seen.hid = seen.hid || g.state == GroupState::Hidden;
      w.hide_snowmen = false;
    }
    w.melt = i >= 900 && i < 1000;
    if (i == 1100) f.pause({1920, 0, 3840, 1080});
    if (i == 1200) f.resume();
    w.blizzard = i >= 1400 && i < 1600;
    f.dt(i % 97 == 0 ? 0.2f : (i % 7 == 0 ? 0.04f : 1.0f / 60));
    step(w, f);
    if (i >= 420 && i < 520) {
      for (const Particle& p : w.particles) seen.shed = seen.shed || p.source_window == 11;
    }
    if (i == 1300) {
      clear_snow(w);
      seen.cleared = w.particles.empty();
    }
  }
  return seen;
}

TEST(World, SameSeedSameInputsStayIdentical) {
  World a = test_world(0x5eed);
  World b = test_world(0x5eed);
  const Happened seen = run_busy_desktop(a);
  run_busy_desktop(b);
  EXPECT_TRUE(seen.scooped);
  EXPECT_TRUE(seen.thrown);
  EXPECT_TRUE(seen.shed);
  EXPECT_TRUE(seen.hid);
  EXPECT_TRUE(seen.cleared);
  ASSERT_GT(a.particles.size(), 1000u);
  EXPECT_FALSE(a.piles.empty());
  expect_same_world(a, b);

  // Another seed gives another snowfall at once.
  World c = test_world(0x5eed), d = test_world(0x5eed + 1);
  run_busy_desktop(c, 60);
  run_busy_desktop(d, 60);
  EXPECT_FALSE(c.particles == d.particles);
}

}  // namespace
}  // namespace korvel
