/*
 * Checks the life of a ball in the hand: it is grabbed or scooped out of the snow, follows the
 * cursor, grows as it rolls, and is thrown or dropped. The state between calls is w.held, which
 * keeps the ball's id, its offset from the cursor and the recent cursor path; a release takes its
 * speed from that path. Most of the snow checks are balances, comparing what the ground lost with
 * what the ball gained. Some tests call the functions directly and others run whole steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/pi.h"
#include "sim/figures.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"
#include "support/pile_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::add_ball;
using test::Frames;
using test::test_world;

// One 1920 x 1080 monitor at the given scale, ground line at 1040, the ground under snow of the
// given depth, no snow falling.
World snowy_world(float depth, float scale = 1) {
  World w = test_world(3, scale);
  // The ground pile must exist before its heights can be filled, so the sync comes first.
  sync_ground(w, Frames().input().monitors);
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), depth);
  lay_out_pile_runs(w, {});
  return w;
}

float ground_snow(const World& w) { return test::total(w.ground_piles[0].heights); }

TEST(Grab, TakesTheNearestFigureWithinFourScaledPixelsOfItsEdge) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    World w = snowy_world(0, scale);
    const std::uint32_t id = add_ball(w, 500, 500, 10);
    // The reach ends just short of 4 px times the scale, and the ball's own radius is not scaled.
    // A refused grab leaves w.held empty.
    EXPECT_FALSE(grab_figure(w, 500 + 10 + 4 * scale, 500));
    EXPECT_FALSE(w.held);
    EXPECT_TRUE(grab_figure(w, 500 + 10 + 3.9f * scale, 500));
    ASSERT_TRUE(w.held);
    EXPECT_EQ(w.held->figure_id, id);
    // The offset is the ball's centre minus the cursor, so a grab to the right of the ball gives a
    // negative x.
    EXPECT_NEAR(w.held->grab_offset.x, -10 - 3.9f * scale, 1e-4f);
    EXPECT_EQ(w.figures[0].state, FigureState::Held);
  }
}

TEST(Grab, MiddleOfASnowmanCarriesItAndTheHeadAway) {
  World w = snowy_world(0);
  const std::uint32_t a = add_ball(w, 500, 1030, 12);
  const std::uint32_t b = add_ball(w, 500, 1012, 10);
  const std::uint32_t c = add_ball(w, 500, 996, 8);
  w.figures[2].dress = std::make_unique<FigureDress>();
  FigureGroup g;
  g.members = {a, b, c};
  g.support_kind = SupportKind::Ground;
  g.support_x = 500;
  g.id = next_figure_identity(w);
  g.alert = 0.7f;
  g.home_kind = SupportKind::Ground;
  w.figure_groups.push_back(g);

  // The press is 1 px from the middle ball's centre, but 5 px outside the bottom ball's edge and 9
  // px outside the head's, both beyond the 4 px reach.
  ASSERT_TRUE(grab_figure(w, 500, 1013));
  ASSERT_EQ(w.figure_groups.size(), 2u);
  EXPECT_EQ(w.figure_groups[0].members, std::vector<std::uint32_t>{a});
  EXPECT_EQ(w.figure_groups[0].support_kind, SupportKind::Ground);
  const FigureGroup& upper = w.figure_groups[1];
  EXPECT_EQ(upper.members, (std::vector<std::uint32_t>{b, c}));
  EXPECT_EQ(upper.support_kind, SupportKind::Carried);
  EXPECT_FALSE(upper.home_kind.has_value());
  EXPECT_EQ(upper.alert, 0.7f);
  // The lower part keeps the old group and its id; the part carried off is a new group with a
  // later id. It takes over alert but not the home.
  EXPECT_GT(upper.id, w.figure_groups[0].id);
  EXPECT_NE(find_figure(w, c)->dress, nullptr);
  EXPECT_EQ(w.held->figure_id, b);

  // Grabbing the bottom ball carries the whole group.
  release_held(w);
  // Group 0 holds just the bottom ball by now. Nothing lies below the grabbed ball, so the group
  // itself becomes the carried one and none is split off.
  ASSERT_TRUE(grab_figure(w, 500, 1030));
  EXPECT_EQ(w.figure_groups[0].support_kind, SupportKind::Carried);
  EXPECT_EQ(w.figure_groups[0].state, GroupState::Idle);
}

TEST(Scoop, GathersTheSnowUnderThePressIntoAHeldBall) {
  World w = snowy_world(10);
  const float before = ground_snow(w);
  ASSERT_TRUE(scoop_snowball(w, 801, 1035));
  ASSERT_EQ(w.figures.size(), 1u);
  const Figure& f = w.figures[0];
  EXPECT_NEAR(ground_snow(w) + f.snow, before, 0.01f);
  // Thirteen columns around column 400, each losing 0.75 h (1 - (j / 5.5)^2).
  float expected = 0;
  for (int j = -5; j <= 5; ++j) expected += 7.5f * (1 - (j / 5.5f) * (j / 5.5f));
  // The sum is about 55.2, taken as plain column heights. Columns are 2 px wide, so the ball's
  // area is twice that, which gives a radius of about 5.9.
  EXPECT_NEAR(f.snow, expected, 1e-3f);
  EXPECT_FLOAT_EQ(f.r, std::sqrt(2 * f.snow / PI));
  // The height is read after the scoop: column 400 has gone from 10 to 2.5, and the ball sits in
  // the dent it left.
  EXPECT_FLOAT_EQ(f.y, 1040 - w.ground_piles[0].heights[400] + 0.12f * f.r - f.r);
  EXPECT_EQ(f.x, 801);
  EXPECT_EQ(f.state, FigureState::Held);
  ASSERT_TRUE(w.held);
  EXPECT_EQ(w.held->grab_offset.x, 0);
  EXPECT_FLOAT_EQ(w.held->grab_offset.y, f.y - 1035);
  EXPECT_EQ(w.particles.size(), 5u);
  for (const Particle& p : w.particles) EXPECT_EQ(p.kind, ParticleKind::Puff);
}

TEST(Scoop, RefusedOnThinSnowAwayFromTheSnowAndAtFortyFigures) {
  struct Case {
    const char* what;
    float depth;
    float y;
    bool scoops;
  };
  // Half a disc of radius 3.5 needs 19.24 px^2; the columns around the press give 5.52 d.
  const Case cases[] = {
      {"thin snow", 3.4f, 1035, false},     {"enough snow", 3.5f, 1035, true},
      {"3 px below the base", 10, 1043, true}, {"further below", 10, 1043.1f, false},
      {"8 px above the surface", 10, 1022, true}, {"further above", 10, 1021.9f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = snowy_world(c.depth);
    // A copy, to show that a refused scoop leaves every column as it was.
    const std::vector<float> heights = w.ground_piles[0].heights;
    EXPECT_EQ(scoop_snowball(w, 801, c.y), c.scoops);
    if (!c.scoops) {
      EXPECT_EQ(w.ground_piles[0].heights, heights);
      EXPECT_TRUE(w.particles.empty());
    }
  }

  World w = snowy_world(10);
  for (int i = 0; i < 39; ++i) add_ball(w, 10, 10, 1);
  EXPECT_TRUE(scoop_snowball(w, 801, 1035));
  // The press is 400 px away on untouched snow, so the refusal is not for lack of snow.
  EXPECT_FALSE(scoop_snowball(w, 1201, 1035));
  EXPECT_EQ(w.figures.size(), 40u);
}

TEST(Scoop, TakesTheHighestSnowUnderThePress) {
  World w = snowy_world(10);
  Pile pile;
  pile.rect = {700, 1030, 900, 1200};
  pile.heights.assign(100, 6.0f);
  w.piles[4] = pile;
  lay_out_pile_runs(w, {{4, pile.rect, 1}});
  const float ground = ground_snow(w);
  // Both piles are in reach of this press: the window's snow has its surface at 1030 - 6 = 1024,
  // the ground's at 1040 - 10 = 1030. The press falls on the window's column (801 - 700) / 2 = 50.
  ASSERT_TRUE(scoop_snowball(w, 801, 1030));
  EXPECT_EQ(ground_snow(w), ground);
  EXPECT_LT(w.piles[4].heights[50], 6);
}

// Releasing after a path of samples moving at (vx, vy).
Figure& release_after_path(World& w, float vx, float vy) {
  const std::uint32_t id = add_ball(w, 500, 500, 10);
  // Two samples 0.05 s apart, placed so that distance over time gives back exactly (vx, vy).
  w.held = HeldFigure{{{0, 500, 500}, {0.05, 500 + 0.05f * vx, 500 + 0.05f * vy}}, {}, id};
  release_held(w);
  return *find_figure(w, id);
}

TEST(Release, ThrowsFastReleasesAndDropsSlowOnes) {
  struct Case {
    float vx, vy;
    float want_vx, want_vy;
    bool scatters;
  };
  // Above 650 the ball is thrown with its speed, up to 3200. At 650 or below it is dropped with
  // 0.3 of it, so 650 becomes 195, and an upward part becomes 0.
  const Case cases[] = {
      {5000, 0, 3200, 0, true},   // capped
      {651, 0, 651, 0, true},     // keeps its speed, breaks the snowman it carries
      {650, 0, 195, 0, false},    // dropped
      {100, -300, 30, 0, false},  // never upwards
      {0, 300, 0, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vx);
    World w = snowy_world(0);
    const std::uint32_t head = add_ball(w, 500, 480, 8);
    FigureGroup g;
    // The ball is added later, in release_after_path, so its id is worked out beforehand. It must
    // be the first member, because a scatter works just from there.
    g.members = {w.next_figure_id + 1, head};
    g.support_kind = SupportKind::Carried;
    g.id = 500;
    w.figure_groups.push_back(g);
    Figure& f = release_after_path(w, c.vx, c.vy);
    EXPECT_EQ(f.state, FigureState::Loose);
    EXPECT_NEAR(f.vx, c.want_vx, 0.1f);
    EXPECT_NEAR(f.vy, c.want_vy, 0.1f);
    EXPECT_EQ(w.figure_groups.empty(), c.scatters);
    EXPECT_FALSE(w.held);
  }
}

TEST(Carry, TheBallFollowsTheCursorRollsAlongThePileAndIsThrown) {
  World w = snowy_world(12);
  FrameInput in = Frames().rate(0).cursor(801, 1035);
  step(w, in);
  ASSERT_TRUE(scoop_snowball(w, 801, 1035));
  const std::uint32_t id = w.held->figure_id;
  const float r0 = find_figure(w, id)->r;
  // The sum is taken after the scoop, so the ball's share is already in it.
  const float total = ground_snow(w) + find_figure(w, id)->snow;

  // Rolling along the snow to the right: the ball grows, the snow is conserved, the ball rests
  // sunk into the snow surface.
  for (int i = 0; i < 60; ++i) {
    in = Frames().rate(0).cursor(801.0f + 6 * static_cast<float>(i), 1035);
    step(w, in);
  }
  const Figure& f = *find_figure(w, id);
  EXPECT_GT(f.r, r0 + 2);
  EXPECT_GT(f.roll, 1);
  float particles = 0;
  for (const Particle& p : w.particles) particles += p.amount;
  // Snow can also be on its way in particles, so the balance has to count their amounts.
  EXPECT_NEAR(ground_snow(w) + f.snow + particles, total, 0.05f);
  const float h = w.ground_piles[0].heights[static_cast<std::size_t>(f.x) / 2];
  EXPECT_NEAR(f.y, 1040 - h + 0.12f * f.r - f.r, 1e-3f);
  EXPECT_EQ(w.held->path.size(), 5u);  // the samples of the last 0.08 s

  // Up into the air and away fast: a throw.
  for (int i = 0; i < 10; ++i) {
    in = Frames().rate(0).cursor(1200.0f + 30 * static_cast<float>(i), 800 - 20 * static_cast<float>(i));
    step(w, in);
  }
  release_held(w);
  EXPECT_EQ(find_figure(w, id)->state, FigureState::Loose);
  // The cursor moves right and up, and the throw keeps the upward speed that a slow drop would
  // lose.
  EXPECT_GT(find_figure(w, id)->vx, 650);
  EXPECT_LT(find_figure(w, id)->vy, 0);
}

TEST(Carry, TheBallDriftsUnderTheCursorsTipWhileHeld) {
  World w = snowy_world(0);
  // The frame length is set by hand because update_held_figure is called without a step.
  w.dt = 1.0f / 60;
  const std::uint32_t id = add_ball(w, 500, 300, 10, FigureState::Loose);
  ASSERT_TRUE(grab_figure(w, 505, 300));
  w.cursor = {1, 505, 300};
  update_held_figure(w);
  // The grab offset shrinks by 3 dt a frame and the ball follows 22 dt of the way to it.
  EXPECT_FLOAT_EQ(w.held->grab_offset.x, -5 * 0.95f);
  // The offset is -4.75 after one frame, so the ball heads for 500.25 and covers 22 / 60 of that
  // quarter pixel.
  EXPECT_FLOAT_EQ(find_figure(w, id)->x, 500 + (22.0f / 60) * (505 - 4.75f - 500));
  for (int i = 0; i < 59; ++i) update_held_figure(w);
  // After 60 frames the offset is 5 * 0.95^60, about 0.23 px.
  EXPECT_NEAR(find_figure(w, id)->x, 505, 0.5f);  // within a second, under the tip
  EXPECT_EQ(find_figure(w, id)->y, 300);
}

TEST(Carry, GrowsUpToSixtyPixelsAndDropsWhenTheCursorLeaves) {
  World w = snowy_world(26);
  const std::uint32_t id = add_ball(w, 300, 1000, 59.5f);
  // The snow must match the radius, PI r^2 / 2. From 59.5 to 60 the ball needs about 94 more,
  // which the 26 px deep snow gives within the 40 steps.
  w.figures[0].snow = PI * 59.5f * 59.5f / 2;
  w.figures[0].state = FigureState::Held;
  w.held = HeldFigure{{}, {}, id};
  for (int i = 0; i < 40; ++i) step(w, Frames().rate(0).cursor(300.0f + 8 * static_cast<float>(i), 1000));
  const Figure& f = *find_figure(w, id);
  EXPECT_EQ(f.r, 60);
  // Copied as a value, because the steps below go on changing the figure.
  const float snow = f.snow;
  for (int i = 0; i < 5; ++i) step(w, Frames().rate(0).cursor(620.0f + 8 * static_cast<float>(i), 1000));
  EXPECT_EQ(find_figure(w, id)->snow, snow);  // rolls on without taking snow

  // Let go as by a release; resting on the snow, it settles there in the same step.
  step(w, Frames().rate(0).no_cursor());
  EXPECT_FALSE(w.held);
  EXPECT_EQ(find_figure(w, id)->state, FigureState::Grouped);
  ASSERT_EQ(w.figure_groups.size(), 1u);
  EXPECT_EQ(w.figure_groups[0].support_kind, SupportKind::Ground);
}

}  // namespace
}  // namespace korvel
