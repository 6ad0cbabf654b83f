#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <string>

#include "sim/icicles.h"
#include "sim/shedding.h"
#include "sim/sim.h"
#include "sim/window_motion.h"
#include "support/figure_fixture.h"
#include "support/pile_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::Frames;
using test::test_world;
using test::total;

float air_snow(const World& w) {
  float sum = 0;
  for (const Particle& p : w.particles) sum += p.amount;
  return sum;
}

// All the snow there is: in the air, on the window piles and on the ground.
float all_snow(const World& w) {
  float sum = air_snow(w);
  for (const auto& [hwnd, pile] : w.piles) sum += total(pile.heights);
  for (const GroundPile& g : w.ground_piles) sum += total(g.heights);
  return sum;
}

// A window of 400 x 300 px carrying `depth` px of snow on one monitor, moved by the test frame
// by frame at 60 frames a second; nothing falls from the sky.
struct Drag {
  World w = test_world(5);
  std::int32_t x, y = 400;
  // Below the 9 s at which snow spills over the ends.
  explicit Drag(float depth = 8, std::int32_t left = 600) : x(left) {
    place();
    w.piles[9].heights.assign(200, depth);
  }
  void place() { step(w, Frames().rate(0).add_window(9, {x, y, x + 400, y + 300})); }
  Pile& pile() { return w.piles.at(9); }
  float snow() { return total(pile().heights); }
};

TEST(WindowMotion, ASteadyDragKeepsTheSnowOnTheWindow) {
  Drag d;
  const float held = d.snow();
  // Gathering speed gently (the snow's grip holds it), then 360 px/s for three seconds.
  for (int i = 0; i < 240; ++i) {
    d.x += std::min(i / 10, 6);
    if (i % 4 == 0) d.y -= 1;
    d.place();
  }
  EXPECT_EQ(d.snow(), held);
  EXPECT_TRUE(d.w.particles.empty());
  }

TEST(WindowMotion, AFastMoveFlingsAShareOfTheSnowEachFrame) {
  Drag d(8, -2400);  // from far left, so that it is on the screen once at speed
  // Speeding up to 3000 px/s over 1.7 s: too gently for the snow to slide.
  for (int i = 0; i < 100; ++i) {
    d.x += i / 2;
    d.place();
  }
  EXPECT_EQ(d.pile().shift_total, 0);
  EXPECT_LT(d.snow(), 1600);  // flung since it passed 2600 px/s
  // Each frame throws 2 dt of what is left.
  for (int i = 0; i < 5; ++i) {
    const float before = d.snow() + air_snow(d.w);
    const float held = d.snow();
    d.x += 50;
    d.place();
    EXPECT_NEAR(d.snow(), held * (1 - 2.0f / 60), 0.02f * held) << i;
    EXPECT_NEAR(d.snow() + air_snow(d.w), before, 0.05f * before);  // thrown, not lost
  }
  // The flung snow flies with about half the window's speed, and upwards.
  bool flung = false;
  for (const Particle& p : d.w.particles) {
    if (p.kind == ParticleKind::Clump && p.vx > 1000 && p.vy < 0) flung = true;
  }
  EXPECT_TRUE(flung);
}

TEST(WindowMotion, ShakingThrowsAThirdThenMoreThenAll) {
  Drag d;
  d.pile().icicles = {{100, 20, 20, 4, 0, 1}};
  d.pile().laden_time = 60;
  // 600 px/s, turning every 0.3 s; each reversal throws a share of the snow there is.
  std::vector<float> shares;
  int dir = 1;
  for (int frame = 0; frame < 18 * 4; ++frame) {
    if (frame > 0 && frame % 18 == 0) dir = -dir;
    const float before = d.snow();
    const std::size_t reversals = d.pile().reversals.size();
    d.x += 10 * dir;
    d.place();
    if (d.pile().reversals.size() != reversals || (reversals == 2 && d.pile().last_dir == 0)) {
      shares.push_back(1 - d.snow() / before);
      EXPECT_TRUE(d.pile().icicles.empty());
      EXPECT_LE(d.pile().laden_time, 20 + 1.0f / 60);
    }
  }
  ASSERT_EQ(shares.size(), 3u);
  EXPECT_NEAR(all_snow(d.w), 1600, 1.0f);  // what left the pile flies or lies elsewhere
  EXPECT_NEAR(shares[0], 0.35f, 0.02f);
  EXPECT_NEAR(shares[1], 0.60f, 0.02f);
  EXPECT_NEAR(shares[2], 1.0f, 1e-6);
  EXPECT_TRUE(d.pile().reversals.empty());
}

TEST(WindowMotion, ASuddenJoltBreaksThePile) {
  // 20 s of fresh snow holds up to 150 s (30 / (20 / 150 x 250) + 9.81) = 1607 px/s^2; a drop
  // of 20 px in one frame is 4000 px/s^2, one of 5 px gains only 100 px/s.
  for (const auto& [drop, breaks] : std::vector<std::pair<int, bool>>{{20, true}, {5, false}}) {
    Drag d(20);
    for (int i = 0; i < 10; ++i) d.place();
    const float held = d.snow();
    const float air = air_snow(d.w);
    const std::size_t count = d.w.particles.size();
    d.y += drop;
    d.place();
    EXPECT_EQ(d.snow() == 0, breaks) << drop;
    if (breaks) {
      EXPECT_NEAR(air_snow(d.w) - air, held, 0.01f * held);  // the slabs carry it
      for (std::size_t i = count; i < d.w.particles.size(); ++i) EXPECT_EQ(d.w.particles[i].length > 0, true);
    }
  }
}

TEST(WindowMotion, ABreakForgetsTheVelocitiesSoTheNextFramesSeeNoJolt) {
  World w = test_world();
  w.dt = 1.0f / 60;
  Pile pile;
  pile.heights.assign(200, 20);
  PileEvents events;
  // Still for ten frames, a drop of 20 px, then still again; the pile stays full, so only the
  // remembered velocities could make the next frames break it again.
  for (int i = 0; i <= 16; ++i) {
    const std::int32_t top = i < 10 ? 400 : 420;
    pile.rect = {600, top, 1000, top + 300};
    track_window_motion(w, 9, pile, i / 60.0, events);
    if (i == 10) {
      EXPECT_EQ(events.breaks.size(), 1u);
      EXPECT_TRUE(pile.velocities.empty());
    }
  }
  EXPECT_EQ(events.breaks.size(), 1u);
}

TEST(WindowMotion, ABreakThrowsTheSnowmenOffOnlyWhenTheWindowWasFast) {
  // The window's speed before the jolt, px/s, and whether its snowman is thrown off.
  struct Case {
    float ox, oy;
    bool thrown;
  };
  for (const Case& c : {Case{0, 390, false}, Case{0, 410, true}, Case{290, 290, true}, Case{-280, 0, false}}) {
    Drag d(6);
    d.place();
    test::add_group(d.w, {test::add_ball(d.w, 700, 380, 10)}, SupportKind::Window, 100, 9);
    PileEvents events;
    events.breaks.push_back({9, 0, 1000, c.ox, c.oy});  // too weak to break the snow itself
    carry_out_pile_events(d.w, events);
    EXPECT_EQ(d.w.figure_groups.empty(), c.thrown) << c.ox << "," << c.oy;
    EXPECT_EQ(d.w.figures[0].state == FigureState::Loose, c.thrown) << c.ox << "," << c.oy;
    EXPECT_EQ(d.snow(), 1200) << c.ox << "," << c.oy;
  }
}

TEST(WindowMotion, PullingSidewaysSlidesTheSnowOverTheTrailingEnd) {
  Drag d(6);
  d.pile().heights[0] = 8.5f;  // a mark on the left end
  for (int i = 0; i < 10; ++i) d.place();
  for (int i = 0; i < 20; ++i) {
    d.x += 40;  // a sudden pull to the right at 2400 px/s
    d.place();
  }
  // The snow lagged behind: whole columns moved left and the first ones fell over the end.
  EXPECT_LT(d.pile().shift_total, 0);
  EXPECT_EQ(std::fmod(d.pile().shift_total, 2.0), 0);
  EXPECT_LT(d.pile().heights[0], 8.5f);
  for (int i = 0; i < 120; ++i) {
    d.x += 40;
    d.place();
  }
  EXPECT_EQ(d.pile().slide_vel, 0);  // friction stopped it
  EXPECT_NEAR(all_snow(d.w), 8.5f + 199 * 6, 1.0f);  // the snow that slid off is elsewhere
}

// How the frames of a run are spaced in real time.
enum class Pace {
  Even,             // every frame one period
  LateEveryFourth,  // every fourth frame 15 ms late, as when the drag pacing slips
  Random,           // each frame 0.6 to 1.4 periods
  Stall,            // every 40th frame takes 0.4 s
};

struct Pacing {
  float fps;
  Pace pace;
};

std::string name_of(const Pacing& p) {
  static const char* const names[] = {"even", "late every fourth", "random", "stalls"};
  return std::to_string(static_cast<int>(p.fps)) + " fps, " + names[static_cast<int>(p.pace)];
}

// Every frame rate from the CPU renderer's slowest to a fast monitor's, each evenly and unevenly.
std::vector<Pacing> pacings() {
  std::vector<Pacing> out;
  for (const float fps : {10.0f, 15.0f, 20.0f, 30.0f, 60.0f, 240.0f}) {
    for (const Pace pace : {Pace::Even, Pace::LateEveryFourth, Pace::Random, Pace::Stall}) out.push_back({fps, pace});
  }
  return out;
}

// A 400 x 300 px window carrying 8 px of snow whose left edge follows x(t) of real time, stepped
// with the frame times of a pacing; nothing falls from the sky.
struct PacedDrag {
  World w = test_world(5);
  Pacing pacing;
  std::function<double(double)> path;
  double t = 0;  // real seconds since the start
  int frame = 0;
  std::uint64_t jitter = 0x9e3779b97f4a7c15ull;
  float last_dt = 0;

  PacedDrag(Pacing p, std::function<double(double)> x) : pacing(p), path(std::move(x)) {
    place(1.0f / pacing.fps);
    pile().heights.assign(200, 8);
  }
  // Snow that no pull or jolt can move, so that only the throws take any away.
  PacedDrag& holding_fast() {
    w.physics.cohesion = 1e9f;
    return *this;
  }
  float next_dt() {
    const float period = 1.0f / pacing.fps;
    ++frame;
    switch (pacing.pace) {
      case Pace::Even:
        return period;
      case Pace::LateEveryFourth:
        return frame % 4 == 0 ? period + 0.015f : period;
      case Pace::Random:
        return period * (0.6f + 0.8f * uniform(jitter));
      case Pace::Stall:
        return frame % 40 == 0 ? 0.4f : period;
    }
    return period;
  }
  void place(float dt) {
    last_dt = dt;
    const std::int32_t x = static_cast<std::int32_t>(std::lround(path(t)));
    step(w, Frames().rate(0).dt(dt).add_window(9, {x, 400, x + 400, 700}));
  }
  void next() {
    const float dt = next_dt();
    t += dt;
    place(dt);
  }
  void run_until(double seconds) {
    while (t < seconds) next();
  }
  Pile& pile() { return w.piles.at(9); }
  float snow() { return total(pile().heights); }
};

// From `start`, gathering speed evenly over `ramp` seconds up to `speed` px/s, then holding it.
std::function<double(double)> drag_path(double speed, double ramp, double start = 200) {
  return [=](double t) {
    if (t < ramp) return start + speed * t * t / (2 * ramp);
    return start + speed * (t - ramp / 2);
  };
}

// Going back and forth at `speed` px/s, turning every `leg` seconds.
std::function<double(double)> shake_path(double speed, double leg) {
  return [=](double t) {
    const double phase = std::fmod(t, 2 * leg);
    return 600 + speed * (phase < leg ? phase : 2 * leg - phase);
  };
}

TEST(WindowMotion, ASteadyDragShedsNothingAtAnyFrameRate) {
  for (const Pacing& p : pacings()) {
    for (const double speed : {400.0, 800.0}) {
      PacedDrag d(p, drag_path(speed, 1.5));
      d.run_until(4.5);
      EXPECT_EQ(d.snow(), 1600) << name_of(p) << ", " << speed << " px/s";
      EXPECT_EQ(d.pile().shift_total, 0) << name_of(p) << ", " << speed << " px/s";
      EXPECT_TRUE(d.w.particles.empty()) << name_of(p) << ", " << speed << " px/s";
    }
  }
}

TEST(WindowMotion, AFlingThrowsTwiceTheFrameTimeOfTheSnowAtAnyFrameRate) {
  for (const Pacing& p : pacings()) {
    PacedDrag d(p, drag_path(3000, 2, -3000));  // on the screen once at speed
    d.holding_fast();
    d.run_until(2.2);
    EXPECT_LT(d.snow(), 1600) << name_of(p);  // flung since it passed 2600 px/s
    for (int i = 0; i < 4; ++i) {
      const float held = d.snow();
      d.next();
      const float dt = std::min(d.last_dt, 0.05f);
      EXPECT_NEAR(d.snow() / held, 1 - 2 * dt, 2e-3f) << name_of(p) << ", frame " << i;
      if (i > 0) continue;
      bool flung = false;  // with about half the window's speed, and upwards
      for (const Particle& q : d.w.particles) flung = flung || (q.kind == ParticleKind::Clump && q.vx > 1000 && q.vy < 0);
      EXPECT_TRUE(flung) << name_of(p);
    }
  }
}

TEST(WindowMotion, ShakingThrowsAThirdThenMoreThenAllAtAnyFrameRate) {
  for (const Pacing& p : pacings()) {
    if (p.pace == Pace::Stall) continue;  // a 0.4 s stall would hide a whole turn
    PacedDrag d(p, shake_path(800, 0.3));
    d.holding_fast();
    std::vector<float> shares;
    while (d.t < 1.5) {
      const float before = d.snow();
      d.next();
      if (before > 0 && d.snow() < before) shares.push_back(1 - d.snow() / before);
    }
    ASSERT_EQ(shares.size(), 3u) << name_of(p);
    EXPECT_NEAR(shares[0], 0.35f, 0.01f) << name_of(p);
    EXPECT_NEAR(shares[1], 0.60f, 0.01f) << name_of(p);
    EXPECT_NEAR(shares[2], 1.0f, 0.01f) << name_of(p);
  }
}

TEST(WindowMotion, ThinSnowNeverBreaksOrSlides) {
  Drag d(0.5f);
  for (int i = 0; i < 5; ++i) d.place();
  d.pile().slide_vel = 40;
  d.pile().slide_acc = 1.5f;
  d.y += 40;
  d.place();
  EXPECT_EQ(d.pile().slide_vel, 0);
  EXPECT_EQ(d.pile().slide_acc, 0);
  EXPECT_EQ(d.snow(), 100);  // nothing fell
}

TEST(ShiftPile, WholeColumnsFallOverTheEnd) {
  World w = test_world();
  w.dt = 1.0f / 60;
  w.corner_radius = 0;
  std::vector<float> h(30, 0.0f);
  for (std::size_t i = 0; i < 30; ++i) h[i] = 1 + static_cast<float>(i) * 0.1f;
  const std::vector<float> before = h;
  shift_pile(w, 3, {100, 300, 160, 500}, h, 20, 0, 0);  // at most 12
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(h[i], 0);
  for (std::size_t i = 12; i < 30; ++i) EXPECT_EQ(h[i], before[i - 12]);
  float fell = 0;
  for (const Particle& p : w.particles) {
    fell += p.amount;
    EXPECT_FLOAT_EQ(p.x + p.vx * w.dt, 161);  // square corners: 1 px outside the edge
    EXPECT_EQ(p.source_window, 3u);
  }
  EXPECT_NEAR(fell, std::accumulate(before.begin() + 18, before.end(), 0.0f), 1e-4);

  std::vector<float> two{1.0f, 0.99f};
  w.particles.clear();
  shift_pile(w, 3, {100, 300, 104, 500}, two, -5, 0, 0);
  EXPECT_EQ(two, (std::vector<float>{0, 0}));
  ASSERT_EQ(w.particles.size(), 1u);  // a column of s falls as one clump, 0.99 s vanishes
  EXPECT_EQ(w.particles[0].amount, 1);
}

TEST(BreakPile, BreaksWhereTheJoltExceedsTheStrength) {
  World w = test_world(9);
  w.dt = 1.0f / 60;
  w.physics.scatter = 0.25f;
  const Rect r{100, 300, 500, 600};
  std::vector<float> h(200, 8.0f);
  break_pile(w, 4, r, h, 0.74f * 1000, 1000, {0, 0});
  EXPECT_EQ(total(h), 1600);
  EXPECT_TRUE(w.particles.empty());

  break_pile(w, 4, r, h, 1.25f * 1000, 1000, {0, 0});
  EXPECT_EQ(total(h), 0);
  EXPECT_NEAR(air_snow(w), 1600, 0.01f);

  // In between, the handle decides where it breaks; the same handle breaks the same way.
  const auto pattern = [&](std::uint64_t window) {
    World v = test_world(9);
    v.dt = 1.0f / 60;
    std::vector<float> g(200, 8.0f);
    break_pile(v, window, r, g, 1000, 1000, {0, 0});
    return g;
  };
  EXPECT_EQ(pattern(4), pattern(4));
  EXPECT_NE(pattern(4), pattern(5));
}

}  // namespace
}  // namespace korvel
