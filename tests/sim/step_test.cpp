#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "sim/fast_sin.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "sim/snowfall.h"
#include "sim/wind.h"
#include "support/sim_frames.h"
#include "support/tree_fixture.h"

namespace korvel {
namespace {

using test::Frames;
using test::test_world;

TEST(Step, FrameTimeIsClampedAndANonPositiveFrameChangesNothing) {
  World w = test_world();
  step(w, Frames().dt(0.2f));
  EXPECT_FLOAT_EQ(static_cast<float>(w.time), 0.05f);
  EXPECT_EQ(w.dt, 0.05f);
  EXPECT_TRUE(w.parity);

  for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(dt);
    const std::uint64_t rng = w.rng;
    const double time = w.time;
    const std::size_t count = w.particles.size();
    const bool parity = w.parity;
    step(w, Frames().dt(dt).rate(3.2f).shift(true).pause({0, 0, 10, 10}));
    EXPECT_EQ(w.rng, rng);
    EXPECT_EQ(w.time, time);
    EXPECT_EQ(w.particles.size(), count);
    EXPECT_EQ(w.parity, parity);
    EXPECT_FALSE(w.shift);
    EXPECT_TRUE(w.paused.empty());
  }
}

TEST(Step, FirstFrameSeedsTheScreenOnce) {
  World w = test_world();
  step(w, Frames());  // 1920 x 1080, work area to 1040, medium snow
  EXPECT_TRUE(w.seeded);
  // trunc(1080 x 36.36 / 45) flakes, from the top of the monitor to 4 px above the taskbar,
  // plus the few of the first frame's snowfall, which start above the monitor.
  std::size_t seeded = 0;
  for (const Particle& p : w.particles) {
    if (p.y >= 0) {
      ++seeded;
      EXPECT_LT(p.y, 1036.0f + 2);  // moved by one frame at most
    }
  }
  EXPECT_EQ(seeded, 872u);

  World quiet = test_world();
  step(quiet, Frames().rate(0));
  EXPECT_TRUE(quiet.seeded);
  EXPECT_TRUE(quiet.particles.empty());
  EXPECT_EQ(quiet.spawn_acc, 0);
  step(quiet, Frames().rate(1));
  for (const Particle& p : quiet.particles) EXPECT_LT(p.y, 0.0f);  // only the snowfall, no seeding

  World blind = test_world();
  step(blind, Frames().no_monitors());
  EXPECT_FALSE(blind.seeded);  // waits for the first frame that sees a monitor
}

// Runs the snowfall alone for `seconds` at 60 frames a second and counts the flakes it made.
std::size_t flakes_made(World& w, const FrameInput& input, float seconds) {
  w.dt = 1.0f / 60;
  const int frames = static_cast<int>(std::lround(seconds * 60));
  for (int i = 0; i < frames; ++i) snowfall(w, input);
  return w.particles.size();
}

TEST(Snowfall, FlakesPerSecondForEachAmount) {
  struct Row {
    float rate;
    bool blizzard;
    float per_second;  // on one 1920-px monitor at scale 1
  };
  // rate x 22 / 0.605 flakes a second, four times that in a full blizzard.
  const Row rows[] = {{0.5f, false, 18.18f}, {1, false, 36.36f}, {2.2f, false, 80.0f}, {3.2f, true, 465.45f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rate);
    World w = test_world();
    sync_ground(w, Frames().input().monitors);
    w.storm = row.blizzard ? 1 : 0;
    const std::size_t n = flakes_made(w, Frames().rate(row.rate), 10);
    EXPECT_NEAR(static_cast<float>(n), row.per_second * 10, 1.0f);
  }
  // Twice the width, twice the snow; twice the scale, half the flakes.
  World wide = test_world();
  const FrameInput two = Frames().add_monitor({1920, 0, 3840, 1080});
  sync_ground(wide, two.monitors);
  EXPECT_NEAR(static_cast<float>(flakes_made(wide, two, 10)), 727.3f, 1.0f);
  World big = test_world(1, 2);
  sync_ground(big, Frames().input().monitors);
  EXPECT_NEAR(static_cast<float>(flakes_made(big, Frames(), 10)), 181.8f, 1.0f);
}

TEST(Snowfall, NothingAtTheParticleLimitOrWithoutSnow) {
  World w = test_world();
  sync_ground(w, Frames().input().monitors);
  w.particles.assign(MAX_PARTICLES, Particle{});
  w.dt = 0.05f;
  snowfall(w, Frames());
  EXPECT_EQ(w.particles.size(), MAX_PARTICLES);
  EXPECT_EQ(w.spawn_acc, 0);

  w.particles.resize(MAX_PARTICLES - 1);
  w.spawn_acc = 0.99f;
  snowfall(w, Frames());
  EXPECT_EQ(w.particles.size(), MAX_PARTICLES);  // 15999 still takes one

  w.spawn_acc = 5;
  snowfall(w, Frames().rate(0));
  EXPECT_EQ(w.spawn_acc, 0);
  EXPECT_EQ(w.particles.size(), MAX_PARTICLES);
}

TEST(Snowfall, PausedMonitorTakesOnlyThePickDraw) {
  World w = test_world();
  sync_ground(w, Frames().input().monitors);
  w.paused = {{0, 0, 1920, 1080}};
  w.dt = 1.0f / 60;
  w.spawn_acc = 0.9f;  // this frame makes exactly one flake
  std::uint64_t expected = w.rng;
  next_u64(expected);
  snowfall(w, Frames());
  EXPECT_TRUE(w.particles.empty());
  EXPECT_EQ(w.rng, expected);
}

TEST(Snowfall, EveryAmountEndsItsFrame) {
  // The command line takes any amount, up to inf. At such rates the frame's count of flakes
  // owed no longer drops when one is taken, so a frame whose flakes all fall on a paused
  // monitor must still end; an open one fills the list at once.
  for (const float rate : {1e9f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(rate);
    World paused = test_world();
    sync_ground(paused, Frames().input().monitors);
    paused.paused = {{0, 0, 1920, 1080}};
    paused.dt = 1.0f / 60;
    snowfall(paused, Frames().rate(rate));
    EXPECT_TRUE(paused.particles.empty());

    World open = test_world();
    sync_ground(open, Frames().input().monitors);
    open.dt = 1.0f / 60;
    snowfall(open, Frames().rate(rate));
    EXPECT_EQ(open.particles.size(), MAX_PARTICLES);
  }
}

TEST(Snowfall, SideEntriesOnlyAtTheOuterEdgesOfTheDesktop) {
  for (float drift : {1.0f, -1.0f}) {
    SCOPED_TRACE(drift);
    World w = test_world(7);
    const FrameInput three = Frames().add_monitor({1920, 0, 3840, 1080}).add_monitor({3840, 200, 5760, 1280});
    sync_ground(w, three.monitors);
    w.storm = 1;
    w.drift = drift;
    flakes_made(w, three, 5);
    int side = 0;
    for (const Particle& p : w.particles) {
      const bool from_top = p.y < static_cast<float>(w.screen.t) || (p.y < 200 && p.x > 3840);
      if (from_top && p.vx == 0) continue;
      ++side;
      EXPECT_EQ(p.x, drift > 0 ? -8.0f : 5768.0f);  // never at 1912 or 3832, inside a neighbour
    }
    EXPECT_GT(side, 100);
  }
}

TEST(Snowfall, FrontFlakesEnteringFromTheSideSkipTheForegroundWindowsHeight) {
  // Blizzard flakes blowing in from the left; the foreground window spans y 300..800, so no
  // front-layer flake may enter between 270 (30 s above it) and 800, while other layers do.
  World w = test_world(11);
  sync_ground(w, Frames().input().monitors);
  w.storm = 1;
  w.foreground = Rect{400, 300, 1200, 800};
  flakes_made(w, Frames().rate(3.2f), 20);
  int front = 0, beside = 0;
  for (const Particle& p : w.particles) {
    if (p.x != -8.0f) continue;  // entered from the top
    const bool level = 270 < p.y && p.y < 800;
    if (p.depth > 0.8f) {
      ++front;
      EXPECT_FALSE(level) << p.y;
    } else if (level) {
      ++beside;
    }
  }
  EXPECT_GT(front, 20);
  EXPECT_GT(beside, 500);
}

TEST(Snowfall, NoSideEntriesAndNoDriftWithoutABlizzard) {
  World w = test_world(3);
  sync_ground(w, Frames().input().monitors);
  flakes_made(w, Frames().rate(2.2f), 5);
  EXPECT_EQ(w.storm, 0);
  for (const Particle& p : w.particles) EXPECT_LT(p.y, 0.0f);  // all from the top

  w.drift = 1;
  const Vec2 right = wind_at(w, 500, 500);
  w.drift = -1;
  const Vec2 left = wind_at(w, 500, 500);
  EXPECT_EQ(right, left);
}

TEST(Step, StormEasesOverThreeSeconds) {
  World w = test_world();
  w.blizzard = true;
  const FrameInput f = Frames().rate(0).dt(0.05f);
  test::run_frames(w, f, 59);
  EXPECT_LT(w.storm, 1);
  EXPECT_GT(w.storm, 0.95f);
  test::run_frames(w, f, 2);
  EXPECT_FLOAT_EQ(w.storm, 1);
  w.blizzard = false;
  test::run_frames(w, f, 30);
  EXPECT_NEAR(w.storm, 0.5f, 1e-4f);
}

TEST(Gusts, EnvelopeRisesHoldsAndFalls) {
  World w = test_world();
  w.gust_start = 100;
  w.gust_duration = 6;
  w.gust_strength = 100;
  w.gust_next = 1000;
  const struct {
    double t;
    float gust;
  } rows[] = {{99.9, 0}, {100, 0}, {101.5, 50}, {103, 100}, {104.5, 50}, {106, 0}, {106.01, 0}};
  for (const auto& row : rows) {
    w.time = row.t;
    update_gusts(w);
    EXPECT_NEAR(w.gust, row.gust, 1e-3f) << row.t;
  }
}

TEST(Gusts, NewGustDrawsDurationSignStrengthAndNextTime) {
  for (std::uint64_t seed = 1; seed < 40; ++seed) {
    World w = test_world(seed, 1.5f);
    w.time = w.gust_next;
    const std::uint64_t before = w.rng;
    update_gusts(w);
    std::uint64_t four = before;
    for (int i = 0; i < 4; ++i) next_u64(four);
    ASSERT_EQ(w.rng, four);
    EXPECT_EQ(w.gust_start, w.time);
    EXPECT_GE(w.gust_duration, 6);
    EXPECT_LT(w.gust_duration, 9);
    EXPECT_GE(std::fabs(w.gust_strength), 70 * 1.5f);
    EXPECT_LT(std::fabs(w.gust_strength), 170 * 1.5f);
    EXPECT_GE(w.gust_next, w.time + w.gust_duration + 20);
    EXPECT_LE(w.gust_next, w.time + w.gust_duration + 60);
    EXPECT_EQ(w.gust, 0);  // it starts from calm
    // No second gust while this one lasts, even when the next time is already due.
    w.gust_next = w.time;
    w.time += 1;
    const std::uint64_t during = w.rng;
    update_gusts(w);
    EXPECT_EQ(w.rng, during);
  }
}

TEST(Gusts, FirstGustComesFifteenToFortyFiveSecondsAfterStart) {
  for (std::uint64_t seed = 1; seed < 200; ++seed) {
    const World w = test_world(seed * 0x9E3779B9u);
    EXPECT_GE(w.gust_next, 15);
    EXPECT_LT(w.gust_next, 45);
  }
}

TEST(Flakes, ThreeDepthLayers) {
  World w = test_world(11);
  int back = 0, middle = 0, front = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const Particle p = spawn_flake(w, 100, 100);
    ASSERT_EQ(p.kind, ParticleKind::Flake);
    EXPECT_EQ(p.life, -1);
    EXPECT_EQ(p.vy, p.fall_speed);
    EXPECT_EQ(p.vx, 0);
    if (p.depth < 0.3f) {
      ++back;
      EXPECT_LE(p.depth, 0.294f);
      EXPECT_EQ(p.amount, 0);
      EXPECT_EQ(p.crystal, 0);
    } else if (p.depth <= 0.8f) {
      ++middle;
      EXPECT_GE(p.depth, 0.301f);
      EXPECT_LE(p.depth, 0.799f);
      EXPECT_GT(p.amount, 0);  // only the middle layer carries snow
      if (p.crystal) {
        EXPECT_GT(p.radius, 2);
      }
    } else {
      ++front;
      EXPECT_GE(p.depth, 0.802f);
      EXPECT_EQ(p.amount, 0);
      EXPECT_GE(p.fall_speed, 105);
    }
  }
  EXPECT_NEAR(back / double(n), 0.365, 0.015);
  EXPECT_NEAR(middle / double(n), 0.605, 0.015);
  EXPECT_NEAR(front / double(n), 0.03, 0.005);
}

TEST(Flakes, DrawOrderOfOneMiddleFlake) {
  // u1 picks the layer, u2 the size; u7 the depth; u8 alpha; u9 the fall speed.
  World w = test_world();
  float u[10];
  for (;; uniform(w.rng)) {
    std::uint64_t r = w.rng;
    for (float& v : u) v = uniform(r);
    if (u[0] >= 0.365f && u[0] < 0.97f) break;
  }
  const Particle p = spawn_flake(w, 5, 6);
  const float g = 0.85f + 0.6f * (p.depth - 0.3f);
  EXPECT_FLOAT_EQ(p.depth, 0.301f + 0.498f * u[6]);
  EXPECT_FLOAT_EQ(p.radius, (0.7f + 1.9f * u[1] * u[1]) * g);
  EXPECT_FLOAT_EQ(p.alpha, 0.55f + 0.45f * u[7]);
  EXPECT_FLOAT_EQ(p.sway_freq, 0.5f + 1.1f * u[3]);
  EXPECT_FLOAT_EQ(p.spin, 0.7f * (2 * u[5] - 1));
}

TEST(Wind, BlizzardDriftBlowsTheWayOfTheDrift) {
  World w = test_world();
  w.storm = 1;
  for (float drift : {1.0f, -1.0f}) {
    w.drift = drift;
    for (int i = 0; i < 50; ++i) {
      w.time = i * 1.7;
      EXPECT_GT(wind_at(w, 40.0f * i, 20.0f * i).x * drift, 0) << i;
    }
  }
  // The gust is added as it stands; the field scales with s.
  World calm = test_world(1, 2);
  const Vec2 a = wind_at(calm, 300, 300);
  calm.gust = 40;
  EXPECT_FLOAT_EQ(wind_at(calm, 300, 300).x, a.x + 40);
}

TEST(Blizzard, DrawsTheWindDirectionOnlyWhenItStartsFromCalm) {
  World w = new_world(5, 1);
  std::uint64_t expected_state = w.rng;
  const float u = uniform(expected_state);
  set_blizzard(w, true);
  EXPECT_TRUE(w.blizzard);
  EXPECT_EQ(w.rng, expected_state);
  EXPECT_EQ(w.drift, u < 0.5f ? -1.0f : 1.0f);
  const std::uint64_t after = w.rng;
  set_blizzard(w, true);  // already on
  EXPECT_EQ(w.rng, after);
  set_blizzard(w, false);
  w.storm = 0.5f;  // still blowing from the last one
  set_blizzard(w, true);
  EXPECT_EQ(w.rng, after);
}

TEST(BlowOff, StrongGustLiftsSprayFromTheUpwindEnd) {
  World w = test_world(5);
  sync_ground(w, {test::monitor({0, 0, 1000, 800})});
  for (float& h : w.ground_piles[0].heights) h = 10;
  lay_out_pile_runs(w, {});
  w.dt = 0.05f;
  w.gust = 170;
  for (int i = 0; i < 40; ++i) blow_off_piles(w);
  float removed = 0, left = 0, right = 0;
  const std::vector<float>& h = w.ground_piles[0].heights;
  for (std::size_t c = 0; c < h.size(); ++c) {
    removed += 10 - h[c];
    (c < h.size() / 2 ? left : right) += 10 - h[c];
  }
  float carried = 0;
  for (const Particle& p : w.particles) {
    EXPECT_EQ(p.kind, ParticleKind::Spray);
    EXPECT_LE(p.amount, 0.35f);
    EXPECT_LT(p.vy, 0);
    carried += p.amount;
  }
  ASSERT_FALSE(w.particles.empty());
  EXPECT_NEAR(removed, carried, 1e-3f);
  EXPECT_GT(left, 2 * right);  // blowing to the right takes most from the left end

  const std::uint64_t rng = w.rng;
  const std::size_t n = w.particles.size();
  w.gust = -55;
  blow_off_piles(w);
  EXPECT_EQ(w.rng, rng);  // gusts of 55 s px/s or less take no draw and lift nothing
  EXPECT_EQ(w.particles.size(), n);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(Wind, FastSineMatchesTheSine) {
  double worst = 0;
  for (int i = -400000; i <= 400000; ++i) {
    const float x = static_cast<float>(i) * 0.0005f;  // -200 to 200 rad
    worst = std::max(worst, std::fabs(static_cast<double>(sin_f32(x)) - std::sin(static_cast<double>(x))));
  }
  EXPECT_LT(worst, 4e-7);
  EXPECT_EQ(sin_f32(0), 0);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(Snowfall, FrontFlakesDoNotFallAcrossTheForegroundWindow) {
  // Seeding the screen: front-layer flakes whose fall would cross the foreground window are
  // dropped; the other layers are kept.
  auto seed_with = [](std::optional<Rect> foreground) {
    World w = test::test_world(21);
    w.foreground = foreground;
    sync_ground(w, Frames().input().monitors);
    seed_snow(w, Frames());
    int front = 0;
    for (const Particle& p : w.particles) front += p.depth > 0.8f;
    return std::pair{w.particles.size(), front};
  };
  const auto [all, front_all] = seed_with(std::nullopt);
  const auto [covered, front_covered] = seed_with(Rect{0, 0, 1920, 1080});
  EXPECT_EQ(all, 872u);
  EXPECT_GT(front_all, 10);
  EXPECT_EQ(front_covered, 0);
  EXPECT_EQ(covered, all - static_cast<std::size_t>(front_all));

  // A small window low on the screen keeps most front flakes: only those above and over it go.
  const auto [some, front_some] = seed_with(Rect{800, 700, 1100, 900});
  EXPECT_LT(front_some, front_all);
  EXPECT_GT(front_some, front_all / 2);
  EXPECT_EQ(some, all - static_cast<std::size_t>(front_all - front_some));
}

TEST(BlowOff, SkipsPausedMonitorsAndSnowHiddenBelowRoundedCorners) {
  World w = test::test_world(9);
  sync_ground(w, {test::monitor({0, 0, 1000, 800})});
  const std::vector<DesktopWindow> windows = {{5, {100, 300, 140, 500}, 1}};
  Pile pile;
  pile.rect = windows[0].frame;
  pile.heights.assign(20, 3.0f);
  w.piles[5] = pile;
  for (float& h : w.ground_piles[0].heights) h = 10;
  lay_out_pile_runs(w, windows);
  w.dt = 0.05f;
  w.gust = 170;
  w.paused = {{0, 0, 1000, 800}};
  for (int i = 0; i < 20; ++i) blow_off_piles(w);
  EXPECT_TRUE(w.particles.empty());  // both runs lie on the paused monitor

  w.paused.clear();
  w.corner_radius = 8;
  w.particles.reserve(20000);
  for (int i = 0; i < 3000; ++i) {
    blow_off_piles(w);
    w.particles.clear();
  }
  const std::vector<float>& h = w.piles[5].heights;
  // At the two outermost columns of each end a 3-px layer lies below the corner's curve and
  // stays; further in it is blown off until less than 1.5 px is left.
  for (std::size_t c : {0u, 1u, 18u, 19u}) EXPECT_EQ(h[c], 3.0f) << c;
  float middle = 0;
  for (std::size_t c = 4; c < 16; ++c) {
    middle += h[c];
    EXPECT_GE(h[c], 1.5f - 0.35f);
  }
  EXPECT_LT(middle, 12 * 3.0f - 1);
}

// ---- The shell's requests and the trees' phases ----

// A World stepped as the shell steps it: the first frame brings one configured tree, fully
// grown, and stands it on the ground of the one monitor. The shell's tree edit mode follows the
// World's unless a frame says otherwise.
class ShellStep : public ::testing::Test {
 protected:
  ShellStep() {
    frames_.rate(0);
    step_with(first_frame());
  }
  static ShellFrame first_frame() {
    ShellFrame first;
    first.trees = PendingTrees{TreeConfig{{test::bare_tree()}, {0}}, std::nullopt};
    return first;
  }
  void step_with(ShellFrame shell, float dt = 1.0f / 60) {
    FrameInput in = frames_.dt(dt);
    if (!shell.tree_edit) shell.tree_edit = TreeEditInput{w_.tree_edit_mode, false};
    in.shell = std::move(shell);
    step(w_, in);
  }
  static ShellFrame pointer(std::vector<GrabEvent> events) {
    ShellFrame f;
    f.pointer = std::move(events);
    return f;
  }
  Tree& tree() { return w_.trees.back(); }
  Rect rect() { return tree().placement->rect; }
  Vec2 body() {
    const Rect r = rect();
    return {static_cast<float>(r.l + r.r) / 2, static_cast<float>(r.b - (r.b - r.t) / 3)};
  }
  static GrabEvent event(Vec2 at, bool pressed) {
    return {static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y), pressed};
  }

  World w_ = test_world();
  Frames frames_;
};

TEST_F(ShellStep, AStepOfTheSnowAloneRunsNeitherTheRequestsNorTheTreePhases) {
  ASSERT_TRUE(tree().placement);
  tree().progress = 0.5f;
  tree().placement.reset();
  w_.foreground = Rect{100, 100, 500, 400};
  w_.blizzard = true;
  w_.weather_drift = 20;
  w_.presses = {{1, 2, false}};
  w_.tree_edit_mode = true;
  step(w_, frames_);
  EXPECT_EQ(tree().progress, 0.5f);
  EXPECT_FALSE(tree().placement);
  EXPECT_EQ(w_.foreground, (Rect{100, 100, 500, 400}));
  EXPECT_TRUE(w_.blizzard);
  EXPECT_EQ(w_.weather_drift, 20);
  EXPECT_EQ(w_.presses, (std::vector<PressOutcome>{{1, 2, false}}));
  EXPECT_TRUE(w_.tree_edit_mode);

  // The shell's frame takes its foreground and weather (none here), its presses (none) and its
  // tree edit mode, and grows and places the tree.
  ShellFrame off;
  off.tree_edit = TreeEditInput{false, false};
  step_with(off);
  EXPECT_GT(tree().progress, 0.5f);
  EXPECT_TRUE(tree().placement);
  EXPECT_FALSE(w_.foreground);
  EXPECT_FALSE(w_.blizzard);
  EXPECT_EQ(w_.weather_drift, 0);
  EXPECT_TRUE(w_.presses.empty());
  EXPECT_FALSE(w_.tree_edit_mode);
}

// A frame without time (two frames within one clock tick) still takes what the shell asked for,
// and the held tree follows, but the snow does not move.
TEST_F(ShellStep, AFrameWithoutTimeTakesTheRequestsAndLeavesTheClock) {
  w_.tree_edit_mode = true;
  test::run_frames(w_, frames_.rate(3), 30);
  ASSERT_FALSE(w_.particles.empty());
  const double time = w_.time;
  frames_.cursor(body().x, body().y);
  ShellFrame clear = pointer({event(body(), true)});
  clear.clear = true;
  step_with(clear, 0);
  EXPECT_TRUE(w_.particles.empty());
  EXPECT_EQ(w_.held_tree.held_tree_item, 0);
  EXPECT_EQ(w_.time, time);
}

// The presses come after the frame's configuration and before the held tree follows: a press
// in the frame of a looks change takes the tree where it stood, and a press and its release in
// one frame drop the tree where the button came up in that frame.
TEST_F(ShellStep, PressesComeBetweenTheConfigurationAndTheHeldTreesFollow) {
  w_.tree_edit_mode = true;
  TreeSpec looks = tree().spec;
  looks.style = TreeStyle::Storybook;
  const Vec2 at = body();
  frames_.cursor(at.x, at.y);  // the held tree lets go in a frame without a cursor
  ShellFrame change = pointer({event(at, true)});
  change.trees = PendingTrees{TreeConfig{{looks}, {0}}, std::nullopt};
  step_with(change);
  EXPECT_EQ(tree().spec.style, TreeStyle::Storybook);
  EXPECT_EQ(w_.held_tree.held_tree_item, 0);
  const PressOutcome took{static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y), true};
  EXPECT_EQ(w_.presses, std::vector<PressOutcome>{took});

  step_with(pointer({event(at, false)}));  // let go where it was taken: nothing moved, no drop
  EXPECT_EQ(w_.held_tree.held_tree_item, -1);
  EXPECT_EQ(w_.tree_drop.index, -1);

  const Rect before = rect();
  const Vec2 taken = body();
  step_with(pointer({event(taken, true), event({taken.x - 400, taken.y}, false)}));
  EXPECT_EQ(w_.held_tree.held_tree_item, -1);
  EXPECT_EQ(w_.tree_drop.index, 0);
  EXPECT_EQ(w_.tree_drop.spec, tree().spec);
  EXPECT_LT(rect().l, before.l - 300);
}

// The mode the presses leave holds for the grab regions of the same frame: a press beside the
// trees that ends the mode leaves the regions of a World without it.
TEST_F(ShellStep, TheModeThePressesLeaveHoldsForTheGrabRegions) {
  w_.tree_edit_mode = true;
  step_with({});
  const std::vector<Rect> with_mode = w_.grab_regions;
  step_with(pointer({{100, 100, true}}));
  EXPECT_EQ(w_.presses, (std::vector<PressOutcome>{{100, 100, false}}));
  EXPECT_FALSE(w_.picked_tree);
  EXPECT_FALSE(w_.tree_edit_mode);

  // The same frames without the mode.
  World without = test_world();
  FrameInput in = frames_;
  in.shell = first_frame();
  step(without, in);
  in.shell.emplace();
  for (int i = 0; i < 2; ++i) step(without, in);
  EXPECT_EQ(w_.grab_regions, without.grab_regions);
  EXPECT_NE(w_.grab_regions, with_mode);

  // A press on the tree with the mode off picks it: the mode starts, and the World keeps the
  // pick for the shell until the next frame's presses.
  const Vec2 at = body();
  step_with(pointer({event(at, true)}));
  EXPECT_EQ(w_.picked_tree, 0u);
  EXPECT_TRUE(w_.tree_edit_mode);
  EXPECT_TRUE(w_.presses.front().took);
  EXPECT_EQ(w_.grab_regions, with_mode);
  step_with({});
  EXPECT_FALSE(w_.picked_tree);

  // Esc, which the shell reads only while the mode is on, ends it.
  ShellFrame esc;
  esc.tree_edit = TreeEditInput{true, true};
  step_with(esc);
  EXPECT_FALSE(w_.tree_edit_mode);
}

// The weather's push comes before the snow moves: its blizzard draws the wind's direction in the
// frame's place in the random sequence, as when it was set before the step.
TEST(ShellWeather, TheBlizzardStartsBeforeTheSnowMoves) {
  World pushed = test_world(9);
  World set = test_world(9);
  FrameInput in = Frames().rate(3.2f);
  test::run_frames(pushed, in, 10);
  test::run_frames(set, in, 10);
  set_blizzard(set, true);
  set.weather_drift = -40;
  set.gustiness = 0.8f;
  set.melt = true;
  step(set, in);
  in.shell.emplace();
  in.shell->weather = {-40, 0.8f, true, true};
  step(pushed, in);
  EXPECT_EQ(pushed.drift, set.drift);
  EXPECT_EQ(pushed.rng, set.rng);
  EXPECT_EQ(pushed.particles, set.particles);
  EXPECT_TRUE(pushed.blizzard && pushed.melt);
}

}  // namespace
}  // namespace korvel
