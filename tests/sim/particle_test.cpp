#include <gtest/gtest.h>

#include <cmath>

#include "core/pi.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "support/pile_fixture.h"
#include "support/sim_frames.h"
#include "support/particle_fixture.h"

namespace korvel {
namespace {

using test::test_world;

// A world on one 1920 x 1080 monitor, between frames of 0.05 s, with the given windows (front
// first) as the window phase would leave them: surfaces with the given depths, empty piles and
// the pile runs of this frame.
struct Scene {
  World w = test_world(3);
  explicit Scene(std::vector<std::pair<DesktopWindow, float>> windows = {}) {
    sync_ground(w, {test::monitor({0, 0, 1920, 1080})});
    w.dt = 0.05f;
    w.time = 10;
    std::vector<DesktopWindow> list;
    for (const auto& [d, depth] : windows) {
      list.push_back(d);
      w.surfaces.push_back({d.frame, d.hwnd, depth});
      Pile p;
      p.rect = d.frame;
      p.prev_top = static_cast<float>(d.frame.t);
      p.prev_left = static_cast<float>(d.frame.l);
      p.heights.assign(static_cast<std::size_t>((d.frame.r - d.frame.l) / 2), 0.0f);
      w.piles[d.hwnd] = p;
    }
    lay_out_pile_runs(w, list);
  }
  // Puts one particle in the world, runs the particle phase and tells whether it survived.
  bool survives(const Particle& p) {
    w.particles = {p};
    update_particles(w);
    return w.particles.size() == 1;
  }
};

Particle flake(float x, float y, float depth, float fall = 60) {
  return test::make_particle({.x = x, .y = y, .vy = fall, .radius = 1.5f, .fall_speed = fall, .depth = depth,
                              .response = 0.5f, .amount = 2, .life = -1});
}

Particle clump(float x, float y, float vx, float vy) {
  return test::make_particle({.kind = ParticleKind::Clump, .x = x, .y = y, .vx = vx, .vy = vy, .radius = 2,
                              .depth = 0.5f, .response = 1, .amount = 6, .life = -1});
}

Particle puff(float x, float y, float life) {
  return test::make_particle({.kind = ParticleKind::Puff, .x = x, .y = y, .depth = 0.5f, .life = life});
}

float pile_snow(const World& w, std::uint64_t hwnd) { return test::total(w.piles.at(hwnd).heights); }

TEST(Spawning, ParticleLimitBoundary) {
  World w = test_world();
  w.particles.assign(MAX_PARTICLES - 1, Particle{});
  spawn_clump(w, 10, 10, 0, 0, 5);
  EXPECT_EQ(w.particles.size(), MAX_PARTICLES);
  const std::uint64_t rng = w.rng;
  spawn_clump(w, 10, 10, 0, 0, 5);
  spawn_spray(w, 10, 10, 0, 0, 1);
  spawn_puff(w, 10, 10, 0, 0);
  EXPECT_EQ(w.particles.size(), MAX_PARTICLES);
  EXPECT_EQ(w.rng, rng);  // a refused spawn takes no draw

  w.particles.resize(MAX_PARTICLES - 1);
  spawn_spray(w, 10, 10, 0, 0, 1);
  EXPECT_EQ(w.particles.back().kind, ParticleKind::Spray);
  w.particles.resize(MAX_PARTICLES - 1);
  spawn_puff(w, 10, 10, 0, 0);
  EXPECT_EQ(w.particles.back().kind, ParticleKind::Puff);
}

TEST(Spawning, ClumpSizeDepthAndDraws) {
  World w = test_world(1, 2);
  w.surfaces = {{{0, 0, 100, 100}, 1, 0.801f}, {{50, 50, 200, 200}, 2, 0.551f}};
  spawn_clump(w, 10, 10, 0, 0, 0);
  spawn_clump(w, 10, 10, 0, 0, -1);
  EXPECT_TRUE(w.particles.empty());  // no snow, no clump

  std::uint64_t r = w.rng;
  const float u = uniform(r);
  spawn_clump(w, 60, 60, 3, 4, 0.1f);     // tiny: radius clamped up to 0.9 s
  spawn_clump(w, 150, 150, 0, 0, 1000);   // huge: clamped down to 3.4 s
  spawn_clump(w, 500, 500, 0, 0, 20);     // on no window
  ASSERT_EQ(w.particles.size(), 3u);
  EXPECT_FLOAT_EQ(w.particles[0].radius, 1.8f);
  EXPECT_FLOAT_EQ(w.particles[1].radius, 6.8f);
  EXPECT_FLOAT_EQ(w.particles[2].radius, std::sqrt(40 / PI));
  EXPECT_FLOAT_EQ(w.particles[0].depth, 0.802f);  // just in front of the front-most window there
  EXPECT_FLOAT_EQ(w.particles[1].depth, 0.552f);
  EXPECT_FLOAT_EQ(w.particles[2].depth, 0.5f);
  EXPECT_FLOAT_EQ(w.particles[0].response, 0.85f + 0.3f * u);
  EXPECT_EQ(w.particles[0].life, -1);
  EXPECT_EQ(w.particles[0].vx, 3);
}

TEST(Particles, PuffAndSprayExpireInTheFrameTheirLifeRunsOut) {
  Scene s;
  EXPECT_FALSE(s.survives(puff(500, 500, 0.05f)));
  EXPECT_TRUE(s.survives(puff(500, 500, 0.06f)));
  Particle spray = puff(500, 500, 0.05f);
  spray.kind = ParticleKind::Spray;
  EXPECT_FALSE(s.survives(spray));
}

TEST(Particles, FrozenOnAPausedMonitor) {
  Scene s;
  s.w.paused = {{0, 0, 1920, 1080}};
  const Particle p = puff(500, 500, -0.5f);  // even an expired puff stays as it is
  s.w.particles = {p, clump(10, 10, 100, 100)};
  const std::uint64_t rng = s.w.rng;
  update_particles(s.w);
  ASSERT_EQ(s.w.particles.size(), 2u);
  EXPECT_TRUE(s.w.particles[0] == p);
  EXPECT_EQ(s.w.particles[1].x, 10);
  EXPECT_EQ(s.w.rng, rng);
}

TEST(Particles, RemovalBySwapKeepsTheSurvivorsInItsOrder) {
  Scene s;
  s.w.particles = {puff(100, 100, 0.01f), puff(200, 100, 1), puff(300, 100, 2), puff(400, 100, 0.02f), puff(500, 100, 3)};
  update_particles(s.w);
  ASSERT_EQ(s.w.particles.size(), 3u);
  EXPECT_FLOAT_EQ(s.w.particles[0].life, 2.95f);  // the last took the first's slot
  EXPECT_FLOAT_EQ(s.w.particles[1].life, 0.95f);
  EXPECT_FLOAT_EQ(s.w.particles[2].life, 1.95f);
}

TEST(Particles, FrontFlakesPassOverEveryWindowAndLeaveOnlyAtTheBounds) {
  Scene s({{{1, {100, 300, 900, 800}, 1}, 0.801f}});
  s.w.foreground = Rect{100, 300, 900, 800};
  EXPECT_TRUE(s.survives(flake(400, 299, 0.9f, 150)));
  EXPECT_TRUE(s.survives(flake(400, 500, 0.9f, 150)));

  struct Bound {
    float x, y, vx, vy;
    bool survives;
  };
  const Bound bounds[] = {{-299, 500, -40, 0, false}, {-200, 500, -40, 0, true}, {2219, 500, 40, 0, false},
                          {500, -2999, 0, -100, false}, {500, 1109, 0, 60, false}, {500, 1100, 0, 60, true}};
  for (const Bound& b : bounds) {
    Particle p = flake(b.x, b.y, 0.9f, b.vy);
    p.vx = b.vx;
    p.response = 0;
    p.sway_amp = 0;
    EXPECT_EQ(s.survives(p), b.survives) << b.x << "," << b.y;
  }
  s.w.paused = {{0, 0, 960, 1080}};
  Particle into_pause = flake(961, 500, 0.9f, 0);
  into_pause.vx = -100;
  into_pause.response = 0;
  into_pause.sway_amp = 0;
  EXPECT_FALSE(s.survives(into_pause));
}

TEST(Particles, MiddleFlakeLandsOnTheTopmostWindowAndGoesBehindIt) {
  Scene s({{{1, {100, 500, 900, 900}, 1}, 0.801f}});
  // Crossing the pile line of a window in front of it: it lands, its snow on the pile.
  EXPECT_FALSE(s.survives(flake(300, 498, 0.6f)));
  EXPECT_FLOAT_EQ(pile_snow(s.w, 1), 2);
  // Already inside that window without landing: it went behind it, the pile gains nothing.
  EXPECT_FALSE(s.survives(flake(300, 600, 0.6f)));
  EXPECT_FLOAT_EQ(pile_snow(s.w, 1), 2);
  // Beside the window it falls on.
  EXPECT_TRUE(s.survives(flake(950, 600, 0.6f)));
  // Moving upwards never lands.
  Particle rising = flake(300, 600, 0.6f, -200);
  EXPECT_FALSE(s.survives(rising));  // but inside the window it is behind it
  EXPECT_FLOAT_EQ(pile_snow(s.w, 1), 2);
}

TEST(Particles, MiddleFlakePassesInFrontOfAWindowBehindIt) {
  // Window 2 in front overlaps window 1, whose depth is therefore 0.551.
  Scene s({{{2, {200, 700, 800, 1000}, 1}, 0.801f}, {{1, {100, 500, 900, 900}, 1}, 0.551f}});
  // Over window 1 it cannot land, and with window 2's pile line below it within window 1 it
  // goes on falling in front of window 1.
  EXPECT_TRUE(s.survives(flake(300, 498, 0.6f)));
  EXPECT_TRUE(s.survives(flake(300, 650, 0.6f)));
  // Where no pile line lies below it within window 1, it is gone.
  EXPECT_FALSE(s.survives(flake(150, 650, 0.6f)));
}

// A window moved in front over window 1's lower part leaves its top line as it was, so the pile
// runs do not change: only the surfaces do, and window 1 now lies a layer further back (0.551).
// A middle flake over its line no longer lands on it, as before the move it did.
TEST(Particles, AWindowMovedInFrontTakesTheOneBehindOutOfReach) {
  Scene s({{{1, {100, 500, 900, 900}, 1}, 0.801f}});
  EXPECT_FALSE(s.survives(flake(300, 498, 0.6f)));
  const float landed = pile_snow(s.w, 1);
  EXPECT_GT(landed, 0);
  const std::vector<PileRun> runs = s.w.pile_runs;
  s.w.surfaces = {{{200, 700, 800, 1000}, 2, 0.801f}, {{100, 500, 900, 900}, 1, 0.551f}};
  EXPECT_FALSE(s.survives(flake(300, 498, 0.6f)));  // in front of window 1, with no line of its own below
  EXPECT_EQ(pile_snow(s.w, 1), landed);
  EXPECT_EQ(s.w.pile_runs, runs);
}

TEST(Particles, BackFlakesVanishOnlyInTheForegroundWindow) {
  Scene s({{{1, {100, 500, 900, 900}, 1}, 0.801f}, {{2, {1000, 200, 1800, 900}, 1}, 0.801f}});
  EXPECT_TRUE(s.survives(flake(1200, 600, 0.2f, 20)));  // behind a window: passes
  s.w.foreground = Rect{1000, 200, 1800, 900};
  EXPECT_FALSE(s.survives(flake(1200, 600, 0.2f, 20)));
  EXPECT_EQ(pile_snow(s.w, 2), 0);  // inside without crossing the line: just gone
  EXPECT_TRUE(s.survives(flake(300, 600, 0.2f, 20)));
  // Crossing the foreground window's pile line it lands, with the snow of its size.
  EXPECT_FALSE(s.survives(flake(1200, 199.5f, 0.2f, 20)));
  EXPECT_NEAR(pile_snow(s.w, 2), 2.4f * (1.5f / 1.3f) * (1.5f / 1.3f), 1e-4f);
}

// A window in front of a clump that rose by `rise` px and moved right by `shift` px this frame.
Scene moved_window(std::int32_t rise, std::int32_t shift) {
  Scene s({{{1, {500, 300, 900, 700}, 1}, 0.801f}});
  Pile& p = s.w.piles.at(1);
  p.prev_top = static_cast<float>(p.rect.t + rise);
  p.prev_left = static_cast<float>(p.rect.l - shift);
  return s;
}

TEST(Particles, ClumpsMeetingAMovingWindowInFront) {
  {
    // A window rising into a clump catches it on its pile.
    Scene s = moved_window(20, 0);
    EXPECT_FALSE(s.survives(clump(600, 310, 0, 50)));
    EXPECT_NEAR(pile_snow(s.w, 1), 6, 1e-3f);
  }
  {
    // Without the rise the clump was inside all along: it is gone, the pile gains nothing.
    Scene s = moved_window(0, 0);
    EXPECT_FALSE(s.survives(clump(600, 310, 0, 50)));
    EXPECT_EQ(pile_snow(s.w, 1), 0);
  }
  // A window moving sideways pushes a clump near its leading side out, at its own speed.
  struct Push {
    std::int32_t shift;
    float x, out_x, out_vx;
  };
  for (const Push& c : {Push{10, 895, 900.5f, 200}, Push{-10, 505, 499.5f, -200}}) {
    Scene s = moved_window(0, c.shift);
    ASSERT_TRUE(s.survives(clump(c.x, 400, 0, 0))) << c.shift;
    EXPECT_EQ(s.w.particles[0].x, c.out_x) << c.shift;
    EXPECT_FLOAT_EQ(s.w.particles[0].vx, c.out_vx) << c.shift;
  }
  // Further inside than the window moved: it went behind the window.
  Scene s = moved_window(0, 10);
  EXPECT_FALSE(s.survives(clump(880, 400, 0, 0)));
}

TEST(Particles, ClumpKeepsItsSourceWindowForItsGraceThenOnlyOverThatWindow) {
  struct Case {
    float grace, x;
    std::uint64_t kept;
  };
  // Window 1 spans x 500..900; the clump falls at x 300 (off it) or 600 (over it).
  const Case cases[] = {{0.5f, 300, 1}, {0.01f, 600, 1}, {0.01f, 300, 0}};
  for (const Case& c : cases) {
    Scene s({{{1, {500, 300, 900, 700}, 1}, 0.801f}});
    Particle p = clump(c.x, 400, 0, 0);
    p.source_window = 1;
    p.grace = c.grace;
    ASSERT_TRUE(s.survives(p)) << c.grace << " at " << c.x;
    EXPECT_EQ(s.w.particles[0].source_window, c.kept) << c.grace << " at " << c.x;
  }
}

// The spray's flow function and its slopes, as central differences of step 0.01.
float flow(float px, float py, float t) {
  return std::sin(2.1f * px + 0.7f * t) * std::cos(1.7f * py - 0.5f * t) + 0.5f * std::sin(4.3f * px - 3.1f * py + 1.3f * t);
}

TEST(Particles, SpraySwirlsInTheFlowField) {
  Particle spray = puff(730, 420, 5);
  spray.kind = ParticleKind::Spray;
  const auto moved = [&](float flutter) {
    Scene s;
    s.w.physics.flutter = flutter;
    EXPECT_TRUE(s.survives(spray));
    return s.w.particles[0];
  };
  const Particle still = moved(0), swirled = moved(1);
  const float t = 10, px = 730.0f / 50, py = 420.0f / 50;
  const float fx = (flow(px + 0.01f, py, t) - flow(px - 0.01f, py, t)) / 0.02f;
  const float fy = (flow(px, py + 0.01f, t) - flow(px, py - 0.01f, t)) / 0.02f;
  // The flutter turns the target velocity by the slopes; the velocity follows at 2.2 and 0.9 per s.
  EXPECT_NEAR(swirled.vx - still.vx, 18 * fy * 2.2f * 0.05f, 0.05f);
  EXPECT_NEAR(swirled.vy - still.vy, -18 * fx * 0.9f * 0.05f, 0.05f);
  EXPECT_GT(std::fabs(swirled.vx - still.vx) + std::fabs(swirled.vy - still.vy), 0.5f);
}

TEST(Particles, TheLimitCountsOnlyWhatThePhaseSpawnsAndThoseMoveFromTheNextFrame) {
  Scene s;
  s.w.ground_piles[0].heights.assign(s.w.ground_piles[0].heights.size(), 12.0f);
  s.w.paused = {{1800, 0, 1920, 100}};
  // The list at its limit: frozen flakes on a paused monitor, and one clump striking the ground.
  s.w.particles.assign(MAX_PARTICLES - 1, flake(1850, 50, 0.5f));
  Particle hit = clump(600, 1020, 0, 2000);
  hit.amount = 40;
  s.w.particles.push_back(hit);
  update_particles(s.w);
  ASSERT_GT(s.w.particles.size(), MAX_PARTICLES);  // its fragments and spray were made
  const float surface = 1040 - 12;
  bool spray_where_made = false;
  for (std::size_t i = MAX_PARTICLES - 1; i < s.w.particles.size(); ++i) {
    const Particle& p = s.w.particles[i];
    // Made this frame at the snow's surface, not yet moved by their velocity.
    EXPECT_LE(p.y, surface) << i;
    EXPECT_GT(p.y, surface - 30) << i;
    if (p.kind == ParticleKind::Spray && p.y == surface - 1) spray_where_made = true;
  }
  EXPECT_TRUE(spray_where_made);
}

TEST(Particles, ClumpHittingAWindowSideClingsAndSlidesDown) {
  for (const char* kind : {"fresh", "wet_sticky"}) {
    SCOPED_TRACE(kind);
    Scene s({{{1, {500, 300, 900, 700}, 1}, 0.801f}});
    s.w.physics = *snow_kind_preset(kind);
    s.w.particles = {clump(495, 400, 300, 0)};
    std::uint64_t r = s.w.rng;
    const float u = uniform(r);
    update_particles(s.w);
    ASSERT_EQ(s.w.particles.size(), 1u);
    const Particle p = s.w.particles[0];
    EXPECT_EQ(p.x, 495);
    EXPECT_EQ(p.vx, 0);
    EXPECT_EQ(p.vy, 0);
    EXPECT_FLOAT_EQ(p.cling, std::min((u + 0.5f) * s.w.physics.cohesion / 100 + 0.3f, 4.0f));
    update_particles(s.w);
    ASSERT_EQ(s.w.particles.size(), 1u);
    EXPECT_FLOAT_EQ(s.w.particles[0].y, p.y + 22 * 0.05f);
    EXPECT_EQ(s.w.particles[0].x, 495);
    EXPECT_FLOAT_EQ(s.w.particles[0].cling, p.cling - 0.05f);
  }
}

TEST(Particles, ClumpFallsWithDragTowardItsTerminalSpeed) {
  Scene s;
  s.w.particles = {clump(500, -2000, 0, 0)};
  for (int i = 0; i < 30; ++i) update_particles(s.w);
  ASSERT_EQ(s.w.particles.size(), 1u);
  const float e = std::sqrt(2 * 6 / PI);
  const float vt = 150 * std::sqrt(e / 150 * 8 * 250 * 9.81f / 3.6f);
  EXPECT_GT(s.w.particles[0].vy, 0.85f * vt);
  EXPECT_LT(s.w.particles[0].vy, vt);
}

TEST(Particles, CursorPushesClumpsButNotFlakes) {
  Scene s;
  s.w.cursor = {1, 500, 500};
  Particle c = clump(540, 500, 0, 0);
  Particle f = flake(540, 500, 0.9f, 0);
  f.response = 0;
  f.sway_amp = 0;
  s.w.particles = {c, f};
  update_particles(s.w);
  ASSERT_EQ(s.w.particles.size(), 2u);
  EXPECT_GT(s.w.particles[0].vx, 1);  // pushed away from the cursor
  EXPECT_EQ(s.w.particles[1].vx, 0);

  s.w.held = HeldFigure{};  // holding something switches the push off
  s.w.particles = {c};
  update_particles(s.w);
  EXPECT_EQ(s.w.particles[0].vx, 0);
}

TEST(Particles, SpeedCapForFlakesAndSpray) {
  Scene s;
  Particle spray = puff(500, 500, 5);
  spray.kind = ParticleKind::Spray;
  spray.vx = 3000;
  s.w.particles = {spray};
  update_particles(s.w);
  ASSERT_EQ(s.w.particles.size(), 1u);
  EXPECT_LE(std::hypot(s.w.particles[0].vx, s.w.particles[0].vy), 900.01f);
}

TEST(Particles, SprayEnteringTheForegroundFromAboveSlidesToTheNearerEnd) {
  Scene s;
  s.w.foreground = Rect{500, 300, 900, 700};
  Particle spray = puff(560, 299, 5);
  spray.kind = ParticleKind::Spray;
  spray.vy = 100;
  s.w.particles = {spray};
  update_particles(s.w);
  ASSERT_EQ(s.w.particles.size(), 1u);
  EXPECT_EQ(s.w.particles[0].y, 299.5f);
  EXPECT_EQ(s.w.particles[0].vy, 0);
  EXPECT_LE(s.w.particles[0].vx, -50);  // toward the left end, at least 50 s px/s
}

TEST(Splats, AgedAndRemovedWhenTheirLifeRunsOut) {
  World w = test_world();
  w.dt = 0.05f;
  EXPECT_TRUE(add_splat(w, {10, 10, 0, 0.28f, 2, 0}));
  int frames = 0;
  while (!w.splats.empty()) {
    age_splats(w);
    ++frames;
  }
  EXPECT_EQ(frames, 6);  // gone when its age reaches 0.30

  for (std::size_t i = 0; i < MAX_SPLATS; ++i) EXPECT_TRUE(add_splat(w, {0, 0, 0, 1, 1, 0}));
  EXPECT_FALSE(add_splat(w, {0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(w.splats.size(), MAX_SPLATS);
}

}  // namespace
}  // namespace korvel
