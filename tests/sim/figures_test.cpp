/*
 * Checks how balls of snow stand in groups on the ground or on a window's pile, how they settle,
 * scatter and come loose, and how dresses and faces behave. The tests call simulation functions
 * directly instead of stepping whole frames, so a test that needs piles must sync the ground
 * before it lays out the pile runs. A group names its members by id, bottom first, and keeps a
 * support spot; update_figure_groups turns these into positions, which is why many balls can start
 * at (0, 0). y grows downwards, so a higher ball has the smaller y.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "sim/figures.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::add_ball;
using test::add_group;
using test::Frames;
using test::test_world;

// One 1920 x 1080 monitor whose ground line lies at y = 500, no snow falling.
World ground_world() {
  World w = test_world();
  // The bottom of the second rectangle, 500, becomes the ground line. This call makes
  // ground_piles[0], which the tests below fill with snow by column.
  sync_ground(w, {{{0, 0, 1920, 1080}, {0, 0, 1920, 500}}});
  lay_out_pile_runs(w, {});
  return w;
}

TEST(FigureGroups, StackOnTheGroundSinksIntoSnowAndIntoEachOther) {
  World w = ground_world();
  const std::uint32_t bottom = add_ball(w, 0, 0, 10);
  const std::uint32_t top = add_ball(w, 0, 0, 8);
  add_group(w, {bottom, top}, SupportKind::Ground, 300);
  update_figure_groups(w);
  // A ball sinks 0.12 of its radius into its support: 500 + 1.2 - 10 = 491.2. The top ball
  // overlaps the one below by 0.22 of its own radius of 8: 491.2 - 10 - 8 + 1.76 = 474.96.
  EXPECT_FLOAT_EQ(find_figure(w, bottom)->y, 491.2f);
  EXPECT_FLOAT_EQ(find_figure(w, top)->y, 474.96f);
  EXPECT_FLOAT_EQ(find_figure(w, top)->x, 300);
  EXPECT_EQ(w.figure_groups[0].base_y, 500);

  // Snow under the group lifts it; a missing member is skipped.
  w.ground_piles[0].heights[150] = 6;
  // No figure has the id 999. It goes between the two balls, so the top one must still be stacked
  // on the bottom one and not on a gap. Columns are 2 px wide, so x 300 reads column 150, and both
  // balls end 6 px higher than before.
  w.figure_groups[0].members.insert(w.figure_groups[0].members.begin() + 1, 999);
  update_figure_groups(w);
  EXPECT_FLOAT_EQ(find_figure(w, bottom)->y, 485.2f);
  EXPECT_FLOAT_EQ(find_figure(w, top)->y, 468.96f);
}

TEST(FigureGroups, WalkingSnowmenWobbleMoreTheHigherTheBall) {
  // At 11 t = pi / 2 the lean is 0.05 px per px above the snow; only while walking.
  struct Case {
    GroupState state;
    float lean;
  };
  const Case cases[] = {{GroupState::Idle, 0},      {GroupState::Leaving, 0.05f}, {GroupState::Returning, 0.05f},
                        {GroupState::Peeking, 0},   {GroupState::Hopping, 0.05f}};
  for (const Case& c : cases) {
    World w = ground_world();
    w.time = std::numbers::pi / 22;
    const std::uint32_t bottom = add_ball(w, 0, 0, 10);
    const std::uint32_t top = add_ball(w, 0, 0, 8);
    FigureGroup& g = add_group(w, {bottom, top}, SupportKind::Ground, 300);
    g.state = c.state;
    g.hop_t = 0;  // a hop just starting, from the spot it stands on
    g.hop_from_x = 300;
    g.hop_from_y = 500;
    g.hop_kind = SupportKind::Ground;
    g.hop_x = 300;
    update_figure_groups(w);
    // The shift grows with the height above the ground line: the bottom ball is 8.8 px up and
    // moves 0.44 px, the top one is 25.04 px up and moves about 1.25 px. The states that stand
    // still have a lean of 0.
    EXPECT_FLOAT_EQ(find_figure(w, bottom)->x, 300 + c.lean * (500 - 491.2f)) << static_cast<int>(c.state);
    EXPECT_FLOAT_EQ(find_figure(w, top)->x, 300 + c.lean * (500 - 474.96f)) << static_cast<int>(c.state);
  }
}

TEST(FigureGroups, AHopArcsTwentyFourPixelsHighAtItsMiddle) {
  // From (100, 500) onto the ground at x 300, whose snow lies 10 px deep there.
  struct Case {
    float hop_t, x, base;
  };
  // A hop lasts 0.4 s. At 0.1 s a quarter is done: x is 100 + 200 / 4 = 150, the straight line
  // from 500 to 490 has come 2.5 px up, and the arc adds 24 * 4 * 0.25 * 0.75 = 18. Past 0.4 s the
  // group stays at the landing spot.
  const Case cases[] = {{0, 100, 500}, {0.1f, 150, 500 - 2.5f - 18}, {0.2f, 200, 500 - 5 - 24}, {0.4f, 300, 490}, {0.6f, 300, 490}};
  for (const Case& c : cases) {
    World w = ground_world();
    w.ground_piles[0].heights[150] = 10;
    FigureGroup& g = add_group(w, {add_ball(w, 0, 0, 10)}, SupportKind::Ground, 100);
    g.state = GroupState::Hopping;
    g.hop_t = c.hop_t;
    g.hop_from_x = 100;
    g.hop_from_y = 500;
    g.hop_kind = SupportKind::Ground;
    g.hop_x = 300;
    // For ground support the key is an index into ground_piles, so 0 is the pile filled above.
    g.hop_key = 0;
    update_figure_groups(w);
    EXPECT_FLOAT_EQ(w.figure_groups[0].anchor_x, c.x) << c.hop_t;
    EXPECT_FLOAT_EQ(w.figure_groups[0].base_y, c.base) << c.hop_t;
  }
}

TEST(FigureGroups, SupportThatIsGoneDropsTheBallsLoose) {
  World w = test_world();
  FrameInput in = Frames().rate(0).add_window(7, {100, 300, 401, 600});
  // A window pile is made by the window phase; build it here as that phase would.
  sync_ground(w, in.monitors);
  Pile pile;
  pile.rect = {100, 300, 401, 600};
  pile.heights.assign(150, 2.0f);  // 301 px wide: 150 columns, the last pixel has none
  w.piles[7] = pile;
  lay_out_pile_runs(w, in.windows);

  const std::uint32_t a = add_ball(w, 0, 0, 10);
  FigureGroup& g = add_group(w, {a}, SupportKind::Window, 300, 7);  // the odd last pixel: no column under it
  // The id is copied because the add_group calls below grow the list, and g may not stay valid
  // through that.
  const std::uint32_t group_id = g.id;
  const std::uint32_t b = add_ball(w, 0, 0, 10);
  add_group(w, {b}, SupportKind::Ground, 2500, 3);  // ground index past the piles
  const std::uint32_t c = add_ball(w, 0, 0, 10);
  add_group(w, {c}, SupportKind::Ground, 5000, 0);  // beyond the monitor's right edge

  // A grouped ball can carry a velocity; it is set here so that the last check can show it is
  // still there once the ball is loose.
  find_figure(w, a)->vx = 12;
  update_figure_groups(w);
  ASSERT_EQ(w.figure_groups.size(), 2u);
  EXPECT_EQ(w.figure_groups[0].id, group_id);
  EXPECT_FLOAT_EQ(find_figure(w, a)->y, 300 + 1.2f - 10);  // height 0 past the columns
  // A spot past the monitor's edge does not cost the group its support, as the bad index does: the
  // pile exists, so the ball stands on the bare ground line at 1040.
  EXPECT_FLOAT_EQ(find_figure(w, c)->y, 1040 + 1.2f - 10);
  EXPECT_EQ(find_figure(w, b)->state, FigureState::Loose);

  // The window shrinks under the group: the group goes, its ball keeps its velocity.
  w.piles[7].rect.r = 400;
  // The width is now 400 - 100 = 300, and a spot must be less than the width. Spot 300 passed
  // while the window was 301 px wide and fails now.
  update_figure_groups(w);
  ASSERT_EQ(w.figure_groups.size(), 1u);
  EXPECT_EQ(find_figure(w, a)->state, FigureState::Loose);
  EXPECT_EQ(find_figure(w, a)->vx, 12);
}

TEST(FigureGroups, CoveredSpotIsInvisibleButKeepsItsPlace) {
  World w = test_world();
  sync_ground(w, Frames().input().monitors);
  Pile pile;
  pile.rect = {100, 300, 500, 600};
  pile.heights.assign(200, 0.0f);
  w.piles[7] = pile;
  // Windows are listed front to back, so window 9 covers the pile's top edge at y 300 from x 100
  // to 250.
  lay_out_pile_runs(w, {{9, {50, 200, 250, 400}, 1}, {7, {100, 300, 500, 600}, 1}});
  const std::uint32_t a = add_ball(w, 0, 0, 10);
  add_group(w, {a}, SupportKind::Window, 100, 7);  // x 200: under window 9
  const std::uint32_t b = add_ball(w, 0, 0, 10);
  add_group(w, {b}, SupportKind::Window, 200, 7);  // x 300: in the open
  update_figure_groups(w);
  EXPECT_EQ(w.figure_groups[0].visible, 0);
  EXPECT_EQ(w.figure_groups[1].visible, 1);
  // The position is still worked out for a covered group: 100 + 100 across and 300 + 1.2 - 10
  // down.
  EXPECT_FLOAT_EQ(find_figure(w, a)->x, 200);
  EXPECT_FLOAT_EQ(find_figure(w, a)->y, 291.2f);
}

TEST(FigureGroups, SettlingMakesAGroupOrKeepsACarriedSnowman) {
  World w = ground_world();
  const PileRun ground = w.pile_runs.back();

  // A lone ball loses any dress and gets a group of its own, with min(v / 200 + 2, 8) puffs.
  const std::uint32_t lone = add_ball(w, 300, 480, 10, FigureState::Loose);
  find_figure(w, lone)->dress = std::make_unique<FigureDress>();
  find_figure(w, lone)->vy = 650;
  find_figure(w, lone)->offset = 3;
  // The fall speed of 650 gives 650 / 200 + 2 = 5.25, cut to 5 puffs. It has to be read before the
  // ball's velocity is cleared.
  settle_figure(w, lone, ground, 500);
  const Figure* f = find_figure(w, lone);
  EXPECT_EQ(f->dress, nullptr);
  EXPECT_EQ(f->state, FigureState::Grouped);
  EXPECT_EQ(f->vy, 0);
  EXPECT_EQ(f->offset, 0);
  EXPECT_FLOAT_EQ(f->y, 491.2f);
  EXPECT_EQ(w.particles.size(), 5u);
  ASSERT_EQ(w.figure_groups.size(), 1u);
  EXPECT_EQ(w.figure_groups[0].support_kind, SupportKind::Ground);
  // The offset of 3 is dropped without moving the spot: a lone ball's group stands at the ball's
  // own x.
  EXPECT_EQ(w.figure_groups[0].support_x, 300);
  EXPECT_EQ(w.figure_groups[0].members, std::vector<std::uint32_t>{lone});

  // The base of a carried snowman settles with its group; the top keeps its dress.
  const std::uint32_t base = add_ball(w, 900, 470, 12, FigureState::Loose);
  const std::uint32_t head = add_ball(w, 900, 450, 9);
  find_figure(w, base)->offset = 2;
  find_figure(w, head)->dress = std::make_unique<FigureDress>();
  FigureGroup& carried = add_group(w, {base, head}, SupportKind::Carried, 0);
  const std::uint32_t carried_id = carried.id;
  settle_figure(w, base, ground, 500);
  ASSERT_EQ(w.figure_groups.size(), 2u);
  const FigureGroup& g = w.figure_groups[1];
  EXPECT_EQ(g.id, carried_id);
  EXPECT_EQ(g.support_kind, SupportKind::Ground);
  // Here the base keeps its offset, so the anchor is 900 - 2 = 898 and the ball does not jump
  // sideways as it lands.
  EXPECT_EQ(g.support_x, 898);
  EXPECT_EQ(g.anchor_x, 898);
  EXPECT_NE(find_figure(w, head)->dress, nullptr);
  EXPECT_EQ(w.particles.size(), 7u);  // at rest: two puffs

  // On a window the spot is measured from the window's left edge.
  Pile pile;
  pile.rect = {100, 300, 500, 600};
  pile.heights.assign(200, 0.0f);
  w.piles[7] = pile;
  // The run is built by hand with just the window's key and left edge, which gives a spot of 250 -
  // 100 = 150.
  PileRun on_window;
  on_window.key = 7;
  on_window.origin = 100;
  const std::uint32_t c = add_ball(w, 250, 280, 10, FigureState::Loose);
  settle_figure(w, c, on_window, 300);
  EXPECT_EQ(w.figure_groups.back().support_kind, SupportKind::Window);
  EXPECT_EQ(w.figure_groups.back().support_x, 150);
}

TEST(FigureGroups, ScatterAndDissolveThrowTheBallsApart) {
  World w = ground_world();
  const std::uint32_t a = add_ball(w, 0, 0, 12, FigureState::Loose);
  const std::uint32_t b = add_ball(w, 0, 0, 10);
  const std::uint32_t c = add_ball(w, 0, 0, 8);
  find_figure(w, c)->dress = std::make_unique<FigureDress>();
  find_figure(w, a)->vx = 1000;
  add_group(w, {a, b, c}, SupportKind::Carried, 0);

  // Only the first member of a carried group scatters it.
  scatter_carried(w, b);
  EXPECT_EQ(w.figure_groups.size(), 1u);
  // The support kind counts too: marked as standing on the ground, the group stays whole even when
  // its first member is passed. The kind is put back before the real scatter.
  w.figure_groups[0].support_kind = SupportKind::Ground;
  scatter_carried(w, a);
  EXPECT_EQ(w.figure_groups.size(), 1u);
  w.figure_groups[0].support_kind = SupportKind::Carried;

  w.time = 10;
  scatter_carried(w, a);
  EXPECT_TRUE(w.figure_groups.empty());
  EXPECT_EQ(find_figure(w, a)->vx, 1000);
  for (std::uint32_t id : {b, c}) {
    const Figure* f = find_figure(w, id);
    EXPECT_EQ(f->state, FigureState::Loose);
    EXPECT_DOUBLE_EQ(f->pass_until, 10.4);
    // The other members get 0.8 of the first ball's 1000, give or take 70, while the first keeps
    // its full speed. For 0.4 s from time 10 they have pass_until set.
    EXPECT_GE(f->vx, 800 - 70);
    EXPECT_LE(f->vx, 800 + 70);
  }
  // Negative is upwards, so the head is thrown up by at least 80. Its dress stays on and is
  // startled for 1.6 s.
  EXPECT_LE(find_figure(w, c)->vy, -80);
  EXPECT_DOUBLE_EQ(find_figure(w, c)->dress->startled_until, 11.6);

  // Dissolving a window's groups leaves hidden ones and other windows alone.
  const std::uint32_t d = add_ball(w, 0, 0, 10);
  add_group(w, {d}, SupportKind::Window, 20, 5);
  const std::uint32_t e = add_ball(w, 0, 0, 10);
  add_group(w, {e}, SupportKind::Window, 20, 5).state = GroupState::Hidden;
  const std::uint32_t g = add_ball(w, 0, 0, 10);
  add_group(w, {g}, SupportKind::Window, 20, 6);
  dissolve_window_groups(w, 5, 0, 20, 70);
  ASSERT_EQ(w.figure_groups.size(), 2u);
  // The group of d came first and is gone, so the hidden group of e has moved to index 0 and the
  // group on window 6 follows it.
  EXPECT_EQ(w.figure_groups[0].members[0], e);
  EXPECT_EQ(find_figure(w, d)->state, FigureState::Loose);
  EXPECT_LE(std::fabs(find_figure(w, d)->vx), 70);
  EXPECT_LE(find_figure(w, d)->vy, 20);
}

TEST(FigureDresses, DrawsStayWithinTheirChoices) {
  World w = test_world(7);
  int style0 = 0, style0_bare = 0, style1 = 0, style1_bare = 0;
  for (int i = 0; i < 20000; ++i) {
    const FigureDress d = make_dress(w);
    ASSERT_NE(d.accent_color, d.hat_color);
    ASSERT_TRUE(d.nose == 0 || (d.nose >= 0.45f && d.nose < 0.9f) || (d.nose >= 1.8f && d.nose < 2.4f)) << d.nose;
    ASSERT_LE(std::fabs(d.tilt), 0.14f);
    // The conditional covers the whole && chain: the bow is 1 for style 1 with any hat but SunHat
    // or BigBow, which includes no hat at all, and 0 otherwise.
    ASSERT_EQ(d.head_bow, d.style == 1 && d.hat != Hat::SunHat && d.hat != Hat::BigBow ? 1 : 0);
    ASSERT_LE(d.hat, Hat::PartyHat);
    ASSERT_LE(d.eyes, Eyes::Sunglasses);
    if (d.style == 1) {
      ASSERT_NE(d.hat, Hat::TopHat);
      ASSERT_EQ(d.scarf, 1u);
      ASSERT_EQ(d.mouth, Mouth::RedSmile);
      ASSERT_NE(d.chest, Chest::Buttons);
      ++style1;
      style1_bare += d.hat == Hat::None;
    } else {
      ASSERT_LE(d.chest, Chest::Buttons);
      ++style0;
      style0_bare += d.hat == Hat::None;
    }
  }
  // The shares are 1 in 8 and 1 in 25. With 10000 draws of a style, the first would have a
  // standard deviation of about 0.0033, so the tolerance leaves ample room for chance.
  EXPECT_NEAR(static_cast<double>(style0_bare) / style0, 0.125, 0.015);
  EXPECT_NEAR(static_cast<double>(style1_bare) / style1, 0.04, 0.01);
}

TEST(FigureFaces, BlinksSettleAndAttention) {
  World w = ground_world();
  w.time = 5;
  w.dt = 0.1f;
  const std::uint32_t a = add_ball(w, 300, 480, 10);
  find_figure(w, a)->dress = std::make_unique<FigureDress>();
  find_figure(w, a)->dress->blink_at = 4.8;
  FigureGroup& g = add_group(w, {a}, SupportKind::Ground, 300);
  g.settle = 0.15f;
  update_faces(w);
  // The blink due at 4.8 has passed at time 5, so the next one is set at least 2.5 s ahead.
  EXPECT_GE(find_figure(w, a)->dress->blink_at, 7.5);
  EXPECT_NEAR(w.figure_groups[0].settle, 0.05f, 1e-6);
  EXPECT_FLOAT_EQ(w.figure_groups[0].alert, 0.6f);  // still settling: attends fully
  update_faces(w);
  // In a frame of 0.1 s, alert covers 0.6 of the way to its target. The settle time left, 0.05, is
  // used up before the target is chosen, so the target is 0 and 0.6 * 0.4 = 0.24 remains.
  EXPECT_FLOAT_EQ(w.figure_groups[0].alert, 0.24f);  // no cursor near: eases back to 0
  w.cursor = {1, 300 + 179, 480};
  update_faces(w);
  // With the cursor 179 px away the target is 1 again: 0.24 + 0.6 * 0.76 = 0.696.
  EXPECT_FLOAT_EQ(w.figure_groups[0].alert, 0.696f);
}

TEST(FigureIdentities, AreNeverReused) {
  World w = ground_world();
  std::set<std::uint32_t> seen;
  std::uint32_t last = 0;
  // Figures and groups go through the same check, so their ids must come from one rising sequence.
  // Starting from 0 also rules out 0 as an id.
  auto check = [&](std::uint32_t id) {
    EXPECT_TRUE(seen.insert(id).second) << id;
    EXPECT_GT(id, last);
    last = id;
  };
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), 12.0f);
  for (int round = 0; round < 5; ++round) {
    // The presses are 100 px apart, so no round meets the dent left by an earlier one.
    ASSERT_TRUE(scoop_snowball(w, 400.0f + 100 * round, 495));
    check(w.figures.back().id);
    const std::uint32_t ball = w.figures.back().id;
    release_held(w);
    settle_figure(w, ball, w.pile_runs.back(), 490);
    check(w.figure_groups.back().id);
    // Dropping figures and groups frees nothing for reuse.
    w.figures.erase(w.figures.begin());
    // A round adds one figure and one group and then removes both. The lists are empty again, so
    // an id taken from their size or from the largest one in use would repeat in the next round.
    w.figure_groups.erase(w.figure_groups.begin());
  }
}

}  // namespace
}  // namespace korvel
