/*
 * Drives balls in free flight through one frame at a time and checks what becomes of them:
 * settling, breaking, stacking, bouncing, knocking a snowman apart or leaving the screen. In
 * nearly all the tests update_loose_figures moves the balls and returns events, and
 * apply_figure_events then carries these out on the world, so the two run in that order. The tests
 * keep figure ids and look the figures up again after the events, because a shattered ball is gone
 * from the world. One test goes through step instead, with scooping and releasing by the cursor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "sim/figures.h"
#include "sim/loose_figures.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::add_ball;
using test::add_group;
using test::Frames;
using test::test_world;

// One 1920 x 1080 monitor, bare ground at y 1040, a short frame so a test can aim a speed.
World flight_world(float dt = 0.001f) {
  World w = test_world();
  sync_ground(w, Frames().input().monitors);
  // With no windows listed, the ground just synced is the one surface a ball can land on.
  lay_out_pile_runs(w, {});
  w.time = 10;
  w.dt = dt;
  return w;
}

// A loose ball whose bottom is 0.1 px above the snow level, falling at `speed` after gravity.
std::uint32_t falling_ball(World& w, float r, float speed, float x = 500) {
  // The resting level lies 0.12 r below the bare ground, so a ball of radius 12 rests at 1041.44
  // and starts here with its centre at 1029.34. The 0.1 px gap must be crossed within one frame:
  // at 681 px/s and a frame of 0.001 s the ball moves 0.68 px, which is enough, but below 100 px/s
  // it would not arrive.
  const float level = 1040 + 0.12f * r;
  const std::uint32_t id = add_ball(w, x, level - r - 0.1f, r, FigureState::Loose);
  // The frame adds gravity of 1300 px/s^2 before the landing is judged. Taking off that frame's
  // share, 1.3 px/s at the default dt, makes the speed at impact the one asked for.
  find_figure(w, id)->vy = speed - 1300 * w.dt;
  return id;
}

std::size_t count_kind(const World& w, ParticleKind k) {
  return static_cast<std::size_t>(std::count_if(w.particles.begin(), w.particles.end(), [&](const Particle& p) { return p.kind == k; }));
}

TEST(LooseFigures, LandingStrengthDecidesSettleHardOrShatter) {
  struct Case {
    float r, speed;
    FigureEventKind want;
  };
  // figure_strength 10000: limit 1 / (1 + 0.15 sqrt(r / 6)).
  const Case cases[] = {
      {12, 681.2f, FigureEventKind::Settle},       {12, 681.3f, FigureEventKind::HardLanding},
      {12, 1523.2f, FigureEventKind::HardLanding}, {12, 1523.3f, FigureEventKind::Shatter},
      {6, 699.3f, FigureEventKind::Settle},        {6, 699.6f, FigureEventKind::HardLanding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    World w = flight_world();
    const std::uint32_t id = falling_ball(w, c.r, c.speed);
    const std::vector<FigureEvent> events = update_loose_figures(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.want);
    EXPECT_EQ(events[0].figure, id);
    // The event reports the surface itself, not the level 0.12 r lower to which the ball sinks.
    EXPECT_EQ(events[0].surface_y, 1040);
  }
}

TEST(LooseFigures, AHardLandingChipsSnowOffAndAShatterLeavesClumps) {
  World w = flight_world();
  // A speed of 1000 lies between the two limits for radius 12, so this is a hard landing: the ball
  // survives and joins a group, but loses 20 to 35 % of its snow. What it loses must turn up again
  // in the particles.
  const std::uint32_t id = falling_ball(w, 12, 1000);
  const float snow = find_figure(w, id)->snow;
  apply_figure_events(w, update_loose_figures(w));
  const Figure& f = *find_figure(w, id);
  EXPECT_EQ(f.state, FigureState::Grouped);
  EXPECT_GE(snow - f.snow, 0.2f * snow - 1e-3f);
  EXPECT_LE(snow - f.snow, 0.35f * snow + 1e-3f);
  const std::size_t clumps = count_kind(w, ParticleKind::Clump);
  EXPECT_TRUE(clumps == 2 || clumps == 3) << clumps;
  float chipped = 0;
  for (const Particle& p : w.particles) chipped += p.amount;
  EXPECT_NEAR(chipped, snow - f.snow, 1e-2f);

  struct Case {
    float snow;
    std::size_t clumps;
  };
  // The counts fit one clump for each 6 of snow, held between 8 and 90: 300 / 6 gives 50, while 30
  // / 6 = 5 is raised to 8 and 1000 / 6 = 166 is cut to 90.
  for (const Case& c : {Case{30, 8}, Case{1000, 90}, Case{300, 50}}) {
    World s = flight_world();
    const std::uint32_t b = falling_ball(s, 12, 3000);
    // Only the snow is replaced. The radius stays 12, so the landing itself is the same in all
    // three cases.
    find_figure(s, b)->snow = c.snow;
    apply_figure_events(s, update_loose_figures(s));
    EXPECT_EQ(find_figure(s, b), nullptr);
    EXPECT_EQ(count_kind(s, ParticleKind::Clump), c.clumps);
    EXPECT_EQ(s.splats.size(), 3u);
  }
}

// A two-ball snowman on the ground at x 500: bottom r 14, top r `top_r`, dressed unless asked.
std::uint32_t standing_snowman(World& w, float top_r, std::size_t balls = 2) {
  // Ids go in from the bottom up, which is the order of the group's members. The balls are added
  // at 0, 0 because update_figure_groups below places them from the group's x and their radii;
  // without that call the tests would aim at the wrong spot.
  std::vector<std::uint32_t> ids;
  ids.push_back(add_ball(w, 0, 0, 14));
  if (balls == 3) ids.push_back(add_ball(w, 0, 0, 12));
  ids.push_back(add_ball(w, 0, 0, top_r));
  const std::uint32_t g = add_group(w, ids, SupportKind::Ground, 500).id;
  update_figure_groups(w);
  return g;
}

// The rule asks the standing top for at least 1.08 times the falling ball's radius: 11 for a
// ball of 10 (10.7 is below 10.8 and bounces).
TEST(LooseFigures, ABallDroppedOnASmallSnowmanStacksAndDressesIt) {
  World w = flight_world(1.0f / 60);
  const std::uint32_t g = standing_snowman(w, 11);
  const Figure& top = *find_figure(w, find_group(w, g)->members.back());
  // The ball's bottom starts 1 px above the highest point of the top ball. In a frame of 1/60 s
  // gravity raises its speed from 100 to about 122 px/s, so it falls about 2 px and touches within
  // this one update.
  const std::uint32_t ball = add_ball(w, 503, top.y - top.r - 11, 10, FigureState::Loose);
  find_figure(w, ball)->vy = 100;
  apply_figure_events(w, update_loose_figures(w));
  const FigureGroup& group = *find_group(w, g);
  ASSERT_EQ(group.members.size(), 3u);
  EXPECT_EQ(group.members.back(), ball);
  EXPECT_EQ(group.settle, 1.8f);
  EXPECT_NE(find_figure(w, ball)->dress, nullptr);
  EXPECT_EQ(find_figure(w, ball)->state, FigureState::Grouped);
  EXPECT_EQ(count_kind(w, ParticleKind::Puff), 6u);

  // On a snowman of three the same ball bounces off.
  World t = flight_world(1.0f / 60);
  // The top has radius 11 here too, so it passes the size rule. What turns the ball away is that
  // the group already has three members.
  const std::uint32_t g3 = standing_snowman(t, 11, 3);
  const Figure& top3 = *find_figure(t, find_group(t, g3)->members.back());
  const std::uint32_t b3 = add_ball(t, 503, top3.y - top3.r - 11, 10, FigureState::Loose);
  find_figure(t, b3)->vy = 100;
  apply_figure_events(t, update_loose_figures(t));
  EXPECT_EQ(find_group(t, g3)->members.size(), 3u);
  EXPECT_EQ(find_figure(t, b3)->state, FigureState::Loose);
  EXPECT_LT(find_figure(t, b3)->vy, 0);  // thrown back up
}

TEST(LooseFigures, ANewTopSitsOffCentreByAThirdOfItsMissUpToAFifthOfTheBallBelow) {
  // A top of radius 11 at x 500: the new ball's offset is 0.35 of its distance from the top's
  // centre, at most 0.18 x 11 = 1.98 either way.
  struct Case {
    float dx, offset;
  };
  for (const Case& c : {Case{3, 1.05f}, Case{5.9f, 1.98f}, Case{-5.9f, -1.98f}, Case{0, 0}}) {
    World w = flight_world(1.0f / 60);
    const std::uint32_t g = standing_snowman(w, 11);
    // The top stands at x 500, so dx is the miss. For 3 the offset is 0.35 * 3 = 1.05; for 5.9 it
    // would be 2.065 and is held at 1.98.
    const Figure& top = *find_figure(w, find_group(w, g)->members.back());
    const float x = top.x + c.dx, y = top.y - top.r - 10;
    const std::uint32_t ball = add_ball(w, x, y, 10, FigureState::Loose);
    find_figure(w, ball)->vy = 100;
    apply_figure_events(w, update_loose_figures(w));
    ASSERT_EQ(find_group(w, g)->members.back(), ball) << c.dx;
    EXPECT_FLOAT_EQ(find_figure(w, ball)->offset, c.offset) << c.dx;
    // Stacking sets only the offset that is checked above; this update turns it into the ball's
    // position.
    update_figure_groups(w);
    EXPECT_FLOAT_EQ(find_figure(w, ball)->x, 500 + c.offset) << c.dx;
  }
}

TEST(LooseFigures, AFastHitKnocksTheSnowmanApartAndBreaksTheBall) {
  // The two speeds lie on either side of 560 px/s, where a ball of radius 8 stops bouncing off and
  // starts to break the group.
  for (float speed : {561.0f, 559.0f}) {
    SCOPED_TRACE(speed);
    World w = flight_world(0.001f);
    const std::uint32_t g = standing_snowman(w, 10, 3);
    const std::uint32_t middle = find_group(w, g)->members[1];
    test::dress(w, find_group(w, g)->members[2]);
    const Figure& m = *find_figure(w, middle);
    // Just out of reach (8 + 0.97 x 12 from its centre); the frame's move brings it in.
    const std::uint32_t ball = add_ball(w, m.x - 8 - 0.97f * m.r - 0.3f, m.y, 8, FigureState::Loose);
    // At 559 px/s the ball moves 0.559 px in the frame, more than the 0.3 px gap, so the slower
    // case makes contact too and its bounce is a real result.
    find_figure(w, ball)->vx = speed;
    find_figure(w, ball)->vy = -1.3f;  // level after gravity
    apply_figure_events(w, update_loose_figures(w));
    if (speed > 560) {
      EXPECT_EQ(find_figure(w, ball), nullptr);  // shattered
      // The hit is on the middle ball, so that one and the one above it leave the group and only
      // the bottom stays.
      EXPECT_EQ(find_group(w, g)->members.size(), 1u);
      EXPECT_EQ(find_figure(w, middle)->state, FigureState::Loose);
      EXPECT_GT(find_figure(w, middle)->vx, 0);
      // The bottom ball left behind gets a copy of the dress without its hat.
      EXPECT_NE(find_figure(w, find_group(w, g)->members[0])->dress, nullptr);
    } else {
      EXPECT_NE(find_figure(w, ball), nullptr);
      EXPECT_EQ(find_group(w, g)->members.size(), 3u);
      EXPECT_LT(find_figure(w, ball)->vx, 0);  // bounced
    }
  }

  // A knock at the bottom of a snowman of two takes the whole group.
  World w = flight_world(0.001f);
  // With the hit on the first member nothing is left standing below it, so the group itself must
  // disappear.
  const std::uint32_t g = standing_snowman(w, 10);
  const Figure& bottom = *find_figure(w, find_group(w, g)->members[0]);
  const std::uint32_t ball = add_ball(w, bottom.x - 8 - 0.97f * bottom.r - 0.3f, bottom.y, 8, FigureState::Loose);
  find_figure(w, ball)->vx = 900;
  find_figure(w, ball)->vy = -1.3f;
  apply_figure_events(w, update_loose_figures(w));
  EXPECT_EQ(find_group(w, g), nullptr);
  EXPECT_EQ(find_figure(w, ball), nullptr);
}

TEST(LooseFigures, PassingFrozenAndLeavingTheScreen) {
  // Within 0.4 s of a release a ball passes through standing balls.
  World w = flight_world(0.001f);
  const std::uint32_t g = standing_snowman(w, 10);
  const Figure& bottom = *find_figure(w, find_group(w, g)->members[0]);
  // The ball starts 5 px from the standing ball's centre, deep inside it, and at 900 px/s would
  // knock it over. pass_until is 10.3 and the time is 10, so the contact is ignored and no event
  // comes out.
  const std::uint32_t ball = add_ball(w, bottom.x - 5, bottom.y, 8, FigureState::Loose);
  find_figure(w, ball)->pass_until = 10.3;
  find_figure(w, ball)->vx = 900;
  EXPECT_TRUE(update_loose_figures(w).empty());

  // Over a paused monitor a ball hangs where it is.
  World p = flight_world(1.0f / 60);
  const std::uint32_t hanging = add_ball(p, 500, 300, 8, FigureState::Loose);
  find_figure(p, hanging)->vx = 100;
  p.paused = {{0, 0, 1920, 1080}};
  // Neither gravity nor movement applies while paused: the height and the sideways speed are both
  // unchanged.
  EXPECT_TRUE(update_loose_figures(p).empty());
  EXPECT_EQ(find_figure(p, hanging)->y, 300);
  EXPECT_EQ(find_figure(p, hanging)->vx, 100);

  // A ball far below the screen goes, its carried upper ball scattered first.
  World o = flight_world(1.0f / 60);
  // The ball's upper edge is at 1139 - 8 = 1131, 51 px below the bottom of the screen. It is loose
  // and at the same time the first member of a carried group, so removing it must also dissolve
  // that group, or the group would name a figure that no longer exists.
  const std::uint32_t base = add_ball(o, 500, 1080 + 50 + 9, 8, FigureState::Loose);
  const std::uint32_t head = add_ball(o, 500, 1080 + 40, 6);
  add_group(o, {base, head}, SupportKind::Carried, 0);
  find_figure(o, base)->vy = -1;
  // Without pile runs there is no surface to land on, which leaves going off the screen as the
  // outcome.
  o.pile_runs.clear();
  apply_figure_events(o, update_loose_figures(o));
  EXPECT_EQ(find_figure(o, base), nullptr);
  EXPECT_TRUE(o.figure_groups.empty());
  EXPECT_EQ(find_figure(o, head)->state, FigureState::Loose);
}

TEST(LooseFigures, ScoopedThrownAndStackedThroughTheStep) {
  World w = test_world();
  FrameInput in = Frames().rate(0).cursor(600, 1030);
  // One step first, so that the ground pile exists before its heights are filled. The snowfall
  // rate stays 0 throughout, so no new snow alters the 14 px layer.
  step(w, in);
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), 14.0f);
  // A big ball rolled along the snow, dropped: it settles.
  ASSERT_TRUE(scoop_snowball(w, 600, 1030));
  const std::uint32_t big = w.held->figure_id;
  for (int i = 0; i < 80; ++i) step(w, Frames().rate(0).cursor(600.0f + 5 * static_cast<float>(i), 1030));
  release_held(w);
  for (int i = 0; i < 30; ++i) step(w, Frames().rate(0).cursor(1200, 500));
  ASSERT_EQ(find_figure(w, big)->state, FigureState::Grouped);
  // Copied as plain numbers, because the steps that follow go on changing the world.
  const float bx = find_figure(w, big)->x, top = find_figure(w, big)->y - find_figure(w, big)->r;
  // A small ball scooped elsewhere, carried over the big one and let go: a dressed snowman.
  step(w, Frames().rate(0).cursor(200, 1030));
  ASSERT_TRUE(scoop_snowball(w, 200, 1030));
  const std::uint32_t small = w.held->figure_id;
  // The cursor goes in a straight line from 200, 1030 to a point 40 px above the big ball, reached
  // exactly at i = 40.
  for (int i = 0; i <= 40; ++i) {
    const float f = static_cast<float>(i) / 40;
    step(w, Frames().rate(0).cursor(200 + f * (bx - 200), 1030 + f * (top - 40 - 1030)));
  }
  // The cursor rests for 20 frames, so the ball is let go after a pause and not in the middle of a
  // sweep.
  for (int i = 0; i < 20; ++i) step(w, Frames().rate(0).cursor(bx, top - 40));
  release_held(w);
  for (int i = 0; i < 60; ++i) step(w, Frames().rate(0).cursor(1500, 300));
  const FigureGroup* g = group_of(w, small);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->members, (std::vector<std::uint32_t>{big, small}));
  EXPECT_NE(find_figure(w, small)->dress, nullptr);
}

TEST(LooseFigures, AStackKeepsOneDressOnTheNewTop) {
  struct Case {
    const char* what;
    bool ball_dressed, top_dressed;
    Hat want_hat;  // None: a new dress from make_dress
  };
  const Case cases[] = {
      {"the ball's own dress wins", true, true, Hat::Beret},
      {"the top gives up its dress", false, true, Hat::TopHat},
      {"a new dress when none is found", false, false, Hat::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = flight_world(1.0f / 60);
    const std::uint32_t g = standing_snowman(w, 11);
    const std::uint32_t top_id = find_group(w, g)->members.back();
    if (c.top_dressed) test::dress(w, top_id).hat = Hat::TopHat;
    const Figure& top = *find_figure(w, top_id);
    const std::uint32_t ball = add_ball(w, 503, top.y - top.r - 11, 10, FigureState::Loose);
    if (c.ball_dressed) {
      FigureDress& d = test::dress(w, ball);
      d.hat = Hat::Beret;
      // Later than the world's time of 10, so the ball arrives startled; the check for 0 at the
      // end shows that stacking clears this.
      d.startled_until = 50;
    }
    find_figure(w, ball)->vy = 100;
    apply_figure_events(w, update_loose_figures(w));
    ASSERT_EQ(find_group(w, g)->members.back(), ball);
    EXPECT_EQ(find_figure(w, top_id)->dress, nullptr);
    const FigureDress* d = find_figure(w, ball)->dress.get();
    ASSERT_NE(d, nullptr);
    // For a new dress the hat is left open, and only its presence on the new top is checked.
    if (c.want_hat != Hat::None) {
      EXPECT_EQ(d->hat, c.want_hat);
    }
    EXPECT_EQ(d->startled_until, 0);
  }
}

TEST(LooseFigures, AKnockedHeadTakesItsHatAndStartlesWhatIsLeft) {
  World w = flight_world(0.001f);
  const std::uint32_t g = standing_snowman(w, 10);
  const std::uint32_t head = find_group(w, g)->members[1];
  const std::uint32_t body = find_group(w, g)->members[0];
  FigureDress& d = test::dress(w, head);
  d.hat = Hat::Beanie;
  const Figure& h = *find_figure(w, head);
  const std::uint32_t ball = add_ball(w, h.x - 8 - 0.97f * h.r - 0.3f, h.y, 8, FigureState::Loose);
  find_figure(w, ball)->vx = 900;
  find_figure(w, ball)->vy = -1.3f;
  apply_figure_events(w, update_loose_figures(w));
  ASSERT_EQ(find_group(w, g)->members, (std::vector<std::uint32_t>{body}));
  const Figure& knocked = *find_figure(w, head);
  EXPECT_EQ(knocked.state, FigureState::Loose);
  // The knocked head gets the same 0.4 s of passing through standing balls as a released one, so
  // it cannot strike the body it has just left.
  EXPECT_EQ(knocked.pass_until, w.time + 0.4);
  ASSERT_NE(knocked.dress, nullptr);
  EXPECT_EQ(knocked.dress->hat, Hat::Beanie);
  EXPECT_EQ(knocked.dress->startled_until, w.time + 1.6);
  const FigureDress* left = find_figure(w, body)->dress.get();
  ASSERT_NE(left, nullptr);
  // The hat goes with the head, while the body's dress is a copy that keeps the other traits, such
  // as the hat colour, and stays startled 0.2 s longer than the head.
  EXPECT_EQ(left->hat, Hat::None);
  EXPECT_EQ(left->hat_color, d.hat_color);
  EXPECT_EQ(left->startled_until, w.time + 1.8);
}

TEST(LooseFigures, AHeldBallThatShattersIsLetGo) {
  World w = flight_world();
  const std::uint32_t id = add_ball(w, 500, 500, 8, FigureState::Loose);
  w.held = HeldFigure{{}, {}, id};
  // The event is built by hand, so the ball need not fall. The held entry refers to the ball by id
  // and has to be cleared along with it, or it would point to a figure that is gone.
  FigureEvent e;
  e.kind = FigureEventKind::Shatter;
  e.figure = id;
  apply_figure_events(w, {e});
  EXPECT_EQ(find_figure(w, id), nullptr);
  EXPECT_FALSE(w.held.has_value());
}

}  // namespace
}  // namespace korvel
