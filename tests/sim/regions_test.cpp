#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim/cursor.h"
#include "sim/figures.h"
#include "sim/regions.h"
#include "sim/sim.h"
#include "tree/tier_outline.h"
#include "support/figure_fixture.h"
#include "support/particle_fixture.h"
#include "support/sim_frames.h"
#include "support/tree_fixture.h"

namespace korvel {
namespace {

using test::Frames;
using test::placed_tree;
using test::test_world;

TEST(SubtractRect, LeavesThePiecesOutsideTheHole) {
  const Rect a{0, 0, 100, 100};
  struct Case {
    Rect b;
    std::vector<Rect> want;
  };
  const Case cases[] = {
      {a, {}},
      {{100, 0, 200, 100}, {a}},  // touches the right edge only
      {{25, 25, 75, 75}, {{0, 0, 100, 25}, {0, 75, 100, 100}, {0, 25, 25, 75}, {75, 25, 100, 75}}},
      {{-10, -10, 50, 110}, {{50, 0, 100, 100}}},
  };
  for (const Case& c : cases) EXPECT_EQ(subtract_rect(a, c.b), c.want);
}

TEST(PointInCapsule, CornersThenBody) {
  const Rect r{100, 200, 300, 400};
  using K = HandleHit::Kind;
  EXPECT_EQ(point_in_capsule(r, 100, 200, 12), (HandleHit{K::LeftHandle, 0}));
  EXPECT_EQ(point_in_capsule(r, 308, 208, 12), (HandleHit{K::RightHandle, 0}));
  EXPECT_EQ(point_in_capsule(r, 200, 200, 12), (HandleHit{K::Body, 0}));  // on the top edge between the circles
  EXPECT_EQ(point_in_capsule(r, 250, 399, 12), (HandleHit{K::Body, 50}));
  EXPECT_EQ(point_in_capsule(r, 200, 400, 12), (HandleHit{K::Miss, 0}));  // just below the bottom edge
  EXPECT_EQ(point_in_capsule({100, 200, 110, 400}, 105, 200, 12).kind, K::LeftHandle);  // both circles hold it
}

// A World with one monitor, ground line at 1040, the given ground snow, laid out for a frame.
World regions_world(float depth) {
  World w = test_world();
  sync_ground(w, Frames().input().monitors);
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), depth);
  lay_out_pile_runs(w, {});
  return w;
}

TEST(GrabRegions, SnowThatCouldGiveABall) {
  World w = regions_world(10);
  rebuild_grab_regions(w);
  // Snow right to the pile run's end gives one region over the whole run.
  EXPECT_EQ(w.grab_regions, std::vector<Rect>{Rect(0, 1040 - 18, 1920, 1043)});

  // Two stretches of snow; thin snow and a low surface give none.
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), 0.0f);
  std::fill(w.ground_piles[0].heights.begin() + 100, w.ground_piles[0].heights.begin() + 120, 6.5f);
  w.ground_piles[0].heights[110] = 9.2f;
  std::fill(w.ground_piles[0].heights.begin() + 300, w.ground_piles[0].heights.begin() + 340, 1.4f);  // too low
  rebuild_grab_regions(w);
  ASSERT_EQ(w.grab_regions.size(), 1u);
  const Rect& r = w.grab_regions[0];
  EXPECT_EQ(r.t, 1040 - 10 - 8);  // ceil of the highest column, and 8 s above
  EXPECT_EQ(r.b, 1043);
  EXPECT_EQ(r.l, 200);  // the columns with snow, nothing beside them
  EXPECT_EQ(r.r, 240);

  // A paused monitor drops every region that overlaps it, even by a pixel.
  w.paused = {{239, 0, 1920, 1080}};
  rebuild_grab_regions(w);
  EXPECT_TRUE(w.grab_regions.empty());
}

// The scoopable stretches of one run by the plain sum over every column's reach.
void plain_snow_regions(const World& w, const PileRun& run, std::vector<Rect>& out) {
  const std::vector<float>& h = *run_heights(w, run);
  const float s = w.scale, reach = SCOOP_REACH * s;
  const std::int64_t span = static_cast<std::int64_t>(std::ceil(reach));
  const std::int64_t a = (static_cast<std::int64_t>(run.x0) - run.origin) / 2;
  const std::int64_t b = (static_cast<std::int64_t>(run.x1) - run.origin) / 2;
  const std::int64_t n = static_cast<std::int64_t>(h.size());
  bool open = false;
  std::int64_t start = 0;
  float run_top = 0;
  for (std::int64_t c = a; c <= b; ++c) {
    float total = 0, top = 0;
    for (std::int64_t k = -span; c < b && k <= span; ++k) {
      const std::int64_t j = c + k;
      if (j < 0 || j < a || j >= b || j >= n) continue;
      total += h[static_cast<std::size_t>(j)] * scoop_share(k, reach);
      top = std::max(top, h[static_cast<std::size_t>(j)]);
    }
    const bool snow = total >= scoop_need(s) && top > 1.5f * s;
    if (snow) run_top = open ? std::max(run_top, top) : top;
    if (snow && !open) start = c;
    if (!snow && open) {
      out.push_back({run.origin + static_cast<std::int32_t>(2 * start), run.base - (static_cast<std::int32_t>(std::ceil(run_top)) + static_cast<std::int32_t>(8 * s)),
                     run.origin + static_cast<std::int32_t>(2 * c), run.base + static_cast<std::int32_t>(3 * s)});
    }
    open = snow;
  }
}

TEST(GrabRegions, SnowRegionsMatchThePlainSumOnRandomPiles) {
  // Windows overlapping one another and the monitor's edge, so that runs start and end inside
  // their piles and some reach past a pile's columns.
  Frames f;
  f.rate(0).add_window(0x10, {300, 400, 1000, 900}).add_window(0x20, {800, 250, 1500, 700}).add_window(0x30, {-60, 600, 400, 1000});
  std::uint64_t rng = 0x9e3779b97f4a7c15u;
  std::size_t regions = 0;
  auto next = [&] {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return static_cast<float>(rng >> 40) / static_cast<float>(1u << 24);
  };
  for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f, 0.5f}) {
    World w = test_world(1, scale);
    step(w, f);
    ASSERT_GE(w.pile_runs.size(), 4u);
    for (int round = 0; round < 40; ++round) {
      // Patches of bare, thin, scoopable and deep snow, so that many columns sit near the need.
      auto scatter = [&](std::vector<float>& heights) {
        float level = 0;
        for (float& v : heights) {
          if (next() < 0.05f) level = next() < 0.3f ? 0.0f : 8 * scale * next() * next();
          v = next() < 0.03f ? 12 * scale * next() : level * (0.8f + 0.4f * next());
        }
      };
      for (auto& [hwnd, pile] : w.piles) scatter(pile.heights);
      for (GroundPile& g : w.ground_piles) scatter(g.heights);
      rebuild_grab_regions(w);
      std::vector<Rect> want;
      for (const PileRun& run : w.pile_runs) plain_snow_regions(w, run, want);
      ASSERT_EQ(w.grab_regions, want) << "scale " << scale << ", round " << round;
      regions += want.size();
    }
  }
  EXPECT_GT(regions, 1000u);  // the piles gave many stretches, not none
}

TEST(GrabRegions, FiguresExceptHiddenOnes) {
  World w = regions_world(0);
  test::add_ball(w, 500.5f, 700.5f, 10);
  const std::uint32_t hidden = test::add_ball(w, 900, 700, 10);
  test::add_group(w, {hidden}, SupportKind::Ground, 900).state = GroupState::Hidden;
  rebuild_grab_regions(w);
  EXPECT_EQ(w.grab_regions, std::vector<Rect>{Rect(486, 686, 514, 714)});
}

TEST(GrabRegions, TreesLessTheWindowsOverThem) {
  World w = regions_world(0);
  const Rect area = w.monitors[0].work;
  w.trees.push_back(placed_tree(0, area));
  const Rect tree = w.trees[0].placement->rect;
  rebuild_grab_regions(w);
  ASSERT_FALSE(w.grab_regions.empty());
  for (const Rect& r : w.grab_regions) {
    EXPECT_GE(r.l, tree.l - 1);
    EXPECT_LE(r.r, tree.r + 1);
  }

  // A window over the left half leaves only pieces right of it; one over all leaves none.
  const std::int32_t mid = (tree.l + tree.r) / 2;
  w.windows = {{1, {0, 0, mid, 1080}}};
  rebuild_grab_regions(w);
  ASSERT_FALSE(w.grab_regions.empty());
  for (const Rect& r : w.grab_regions) EXPECT_GE(r.l, mid);
  w.windows = {{1, {0, 0, 1920, 1080}}};
  rebuild_grab_regions(w);
  EXPECT_TRUE(w.grab_regions.empty());

  // In edit mode the edited tree's rectangle, grown by 12 s, is a region too.
  w.windows.clear();
  w.tree_edit_mode = true;
  rebuild_grab_regions(w);
  const Rect edit{tree.l - 12, tree.t - 12, tree.r + 12, tree.b + 12};
  EXPECT_EQ(w.grab_regions.back(), edit);
  EXPECT_EQ(tree_grab_rects(w), std::vector<Rect>{edit});
  w.paused = {{0, 1040 + 11, 1920, 1080}};
  EXPECT_TRUE(tree_grab_rects(w).empty());
  w.paused.clear();
  w.trees[0].covered = true;
  EXPECT_TRUE(tree_grab_rects(w).empty());
}

TEST(PickTree, BringsTheHitTreeInFrontOfTheLiveTrees) {
  World w = regions_world(0);
  const Rect area = w.monitors[0].work;
  w.trees.push_back(placed_tree(0, area));
  w.trees.push_back(placed_tree(1, {area.l, area.t, area.r - 400, area.b}));
  w.trees.push_back(placed_tree(2, area));
  w.trees.back().removed = true;  // shrinking away: not hit, stays last
  const Rect trunk = w.trees[0].placement->trunk;
  const float x = static_cast<float>(trunk.l + trunk.r) / 2, y = static_cast<float>(trunk.b - 1);

  EXPECT_TRUE(pick_tree(w, x, y));
  EXPECT_EQ(w.picked_tree, 0u);
  EXPECT_EQ(w.trees[0].config_index, 1u);
  EXPECT_EQ(w.trees[1].config_index, 0u);
  EXPECT_EQ(w.trees[2].config_index, 2u);

  w.picked_tree.reset();
  EXPECT_FALSE(pick_tree(w, x, 100));  // above the tree
  // Inside a tier's outline, well above the trunk, it is hit; inside the tier's box but beside
  // its slanting edge it is not.
  const Tree& front = w.trees[1];
  const std::vector<Vec2> tier = tier_outline(*front.placement, front.spec.style, front.spec.topper, 0);
  Vec2 centre{0, 0}, corner = tier[0];
  for (const Vec2& p : tier) {
    centre = {centre.x + p.x / static_cast<float>(tier.size()), centre.y + p.y / static_cast<float>(tier.size())};
    corner = {std::min(corner.x, p.x), std::min(corner.y, p.y)};
  }
  ASSERT_LT(centre.y, static_cast<float>(front.placement->trunk.t));
  EXPECT_FALSE(pick_tree(w, corner.x + 1, corner.y + 1));
  EXPECT_TRUE(pick_tree(w, centre.x, centre.y));
  EXPECT_EQ(w.picked_tree, 0u);
  w.picked_tree.reset();
  w.windows = {{1, {0, 0, 1920, 1080}}};
  EXPECT_FALSE(pick_tree(w, x, y));  // on a window
  EXPECT_FALSE(w.picked_tree);
}

TEST(ClearSnow, EmptiesTheSnowAndTheHands) {
  World w = regions_world(10);
  Pile pile;
  pile.heights.assign(10, 3.0f);
  pile.icicles.push_back({});
  pile.laden_time = 4;
  pile.rect = {1000, 500, 1020, 700};
  w.piles[5] = pile;
  step(w, Frames().rate(3.2f).add_window(5, pile.rect));  // the window keeps its pile
  ASSERT_TRUE(scoop_snowball(w, 801, 1035));
  w.trail[3].alive = true;
  w.trail[3].swirl = 5;
  w.trees.push_back(placed_tree(0, w.monitors[0].work));
  w.held_tree.held_tree_item = 0;
  w.held_tree.captured_spec = w.trees[0].spec;
  w.trees[0].spec.place.at = 0.25f;  // dragged meanwhile
  const std::uint64_t rng = w.rng;
  const double time = w.time;

  clear_snow(w);
  EXPECT_TRUE(w.particles.empty());
  EXPECT_TRUE(w.figures.empty());
  EXPECT_FALSE(w.held);
  EXPECT_EQ(w.held_tree.held_tree_item, -1);
  EXPECT_EQ(w.tree_drop.index, 0);  // the dragged tree keeps its new place
  EXPECT_EQ(w.trail[3], TrailRecord{});
  EXPECT_EQ(w.piles[5].heights, std::vector<float>(10, 0.0f));
  EXPECT_TRUE(w.piles[5].icicles.empty());
  EXPECT_EQ(w.piles[5].laden_time, 0);
  EXPECT_EQ(w.ground_piles[0].heights[100], 0);
  EXPECT_EQ(w.rng, rng);
  EXPECT_EQ(w.time, time);
  EXPECT_EQ(w.trees.size(), 1u);
}

// Steps a world whose cursor moves by (dx, 0) px a frame at 60 frames a second.
World sweep_cursor(float dx, int frames, bool hold = false) {
  World w = test_world();
  FrameInput in = Frames().rate(0).cursor(100, 300);
  step(w, in);
  if (hold) w.held = HeldFigure{{}, {}, test::add_ball(w, 100, 300, 5)};
  for (int i = 1; i <= frames; ++i) {
    in = Frames().rate(0).cursor(100 + dx * static_cast<float>(i), 300);
    step(w, in);
  }
  return w;
}

std::vector<TrailRecord> live(const World& w) {
  std::vector<TrailRecord> out;
  for (const TrailRecord& r : w.trail) {
    if (r.alive) out.push_back(r);
  }
  return out;
}

TEST(Wake, AFastCursorLeavesAVortexStreet) {
  struct Case {
    float start_vel;  // smoothed with this frame's 2000 px/s to the speed below
    float speed;
    float spacing;
    float swirl;
  };
  // A 100 px move in 0.05 s; the smoothed velocity decides the spacing: max(0.06 v, 38).
  const Case cases[] = {{-1600, 200, 38, 70}, {2800, 2400, 144, 300}, {30000, 2400, 144, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    World w = test_world();
    step(w, Frames().rate(0).cursor(100, 300));
    w.cursor_vel = {c.start_vel, 0};
    step(w, Frames().rate(0).cursor(200, 300).dt(0.05f));
    std::vector<TrailRecord> recs = live(w);
    ASSERT_EQ(recs.size(), static_cast<std::size_t>(100 / c.spacing));
    float side = 1;
    for (std::size_t i = 0; i < recs.size(); ++i) {
      EXPECT_FLOAT_EQ(recs[i].x, 100 + c.spacing * static_cast<float>(i + 1));
      EXPECT_FLOAT_EQ(recs[i].y, 300 + side * 31.5f);
      EXPECT_FLOAT_EQ(recs[i].swirl0, side * c.swirl);
      EXPECT_FLOAT_EQ(recs[i].vx, 0.12f * c.speed);
      side = -side;
    }
    EXPECT_FLOAT_EQ(w.wake_carry, 100 - c.spacing * static_cast<float>(recs.size()));
  }
}

TEST(Wake, NoneWhenSlowJumpingOrHolding) {
  EXPECT_TRUE(live(sweep_cursor(139.0f / 60, 60)).empty());
  EXPECT_TRUE(live(sweep_cursor(40, 30, true)).empty());
  World jump = sweep_cursor(601, 1);
  EXPECT_TRUE(live(jump).empty());
  EXPECT_EQ(jump.wake_carry, 0);
}

TEST(Wake, SeventeenRecordsWrapAroundTheBuffer) {
  World w = test_world();
  step(w, Frames().rate(0).cursor(0, 300));
  // Two strokes at a smoothed 600 px/s, so one record every 38 px: 570 px make fifteen, 76 px
  // two more; the seventeenth takes the first one's slot.
  w.cursor_vel = {2 * 600 - 570 / 0.05f, 0};
  step(w, Frames().rate(0).cursor(570, 300).dt(0.05f));
  EXPECT_EQ(w.trail_next, 15u);
  w.cursor_vel = {2 * 600 - 76 / 0.05f, 0};
  step(w, Frames().rate(0).cursor(646, 300).dt(0.05f));
  EXPECT_EQ(w.trail_next, 1u);
  EXPECT_EQ(live(w).size(), 16u);
  EXPECT_FLOAT_EQ(w.trail[15].x, 608);
  EXPECT_FLOAT_EQ(w.trail[0].x, 646);  // the seventeenth, not the first (which was at 38)
  EXPECT_FLOAT_EQ(w.trail[0].swirl0, 210);
}

// A world whose only push comes from one live trail record at (500, 300) of strength `swirl`.
World one_vortex(float swirl) {
  World w = test_world();
  w.dt = 1.0f / 60;
  w.trail[0] = {500, 300, 0, 0, swirl, swirl, 0.1f, true};
  return w;
}

// A flake that neither sways, drifts nor falls by itself, so that only the push moves it.
Particle still_flake(float x, float y, float depth) { return test::make_particle({.x = x, .y = y, .depth = depth}); }

TEST(CursorPush, TrailVorticesTurnTheFlakesAroundThem) {
  // 30 px from a vortex of 300 px/s the force is 300 across the line to it: with the push's
  // rate of 9 per second (a force above 60 s px/s), the flake gains 0.15 of it in one frame.
  struct Case {
    float x, y, vx, vy;
  };
  const Case cases[] = {{530, 300, 0, 45}, {500, 330, -45, 0}, {470, 300, 0, -45}, {500, 395, 0, 0}};
  for (const Case& c : cases) {
    World w = one_vortex(300);
    w.particles = {still_flake(c.x, c.y, 0.5f)};
    push_flakes(w);
    EXPECT_NEAR(w.particles[0].vx, c.vx, 0.01f) << c.x << "," << c.y;
    EXPECT_NEAR(w.particles[0].vy, c.vy, 0.01f) << c.x << "," << c.y;
  }
  World turned = one_vortex(-300);  // the other sign turns the other way
  turned.particles = {still_flake(530, 300, 0.5f)};
  push_flakes(turned);
  EXPECT_NEAR(turned.particles[0].vy, -45, 0.01f);
}

TEST(CursorPush, BackAndFrontFlakesArePushedLessThanTheMiddleLayer) {
  // The layer factor scales both the force and the rate at which the flake follows it.
  struct Case {
    float depth, factor;
  };
  const Case cases[] = {{0.15f, 0.6f}, {0.3f, 1}, {0.5f, 1}, {0.8f, 1}, {0.9f, 0.625f}, {1.0f, 0.45f}};
  for (const Case& c : cases) {
    World w = one_vortex(300);
    w.particles = {still_flake(530, 300, c.depth)};
    push_flakes(w);
    EXPECT_NEAR(w.particles[0].vy, 45 * c.factor * c.factor, 0.01f) << c.depth;
  }
}

TEST(CursorPush, AFastCursorPushesTheFlakesNearIt) {
  World w = sweep_cursor(20, 3);
  Particle flake;
  flake.kind = ParticleKind::Flake;
  flake.depth = 0.5f;
  flake.x = w.cursor.x + 20;
  flake.y = w.cursor.y;
  flake.fall_speed = 40;
  flake.vy = 40;
  flake.response = 1;
  Particle far = flake;
  far.x += 400;
  w.particles = {flake, far};
  w.trail = {};
  push_flakes(w);
  EXPECT_GT(w.particles[0].vx, 10);  // pushed ahead and outward
  EXPECT_EQ(w.particles[1].vx, 0);

  w.particles = {flake};
  w.held = HeldFigure{};
  push_flakes(w);
  EXPECT_EQ(w.particles[0].vx, 0);  // a cursor that holds something pushes nothing
}

}  // namespace
}  // namespace korvel
