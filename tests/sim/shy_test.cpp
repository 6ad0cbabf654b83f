#include <gtest/gtest.h>

#include "sim/figures.h"
#include "sim/shy.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::add_ball;
using test::add_group;
using test::Frames;
using test::test_world;

// One 1920 px monitor, ground line 1040, and a window of odd width with a pile of snow.
constexpr Rect WINDOW{1301, 600, 1700, 900};  // 399 px wide: the last pixel has no column

FrameInput shy_input() { return Frames().rate(0).add_window(7, WINDOW); }

// A World stepped once with the input, window 7 carrying a pile of `depth` px in each of its
// floor(width / 2) columns, as the window phase keeps it.
World world_with_pile(const FrameInput& in, Rect window, float depth) {
  World w = test_world();
  Pile pile;
  pile.rect = window;
  pile.heights.assign(static_cast<std::size_t>((window.r - window.l) / 2), depth);
  w.piles[7] = pile;
  step(w, in);
  return w;
}

World shy_world() { return world_with_pile(shy_input(), WINDOW, 4); }

// A dressed two-ball snowman on the given support.
std::uint32_t snowman(World& w, SupportKind kind, float support_x, std::uint64_t key, bool dressed = true) {
  const std::uint32_t a = add_ball(w, 0, 0, 14);
  const std::uint32_t b = add_ball(w, 0, 0, 10);
  if (dressed) test::dress(w, b);
  return add_group(w, {a, b}, kind, support_x, key).id;
}

// Steps until the group reaches `state`, recording the states it passes; false after too long.
bool run_until(World& w, std::uint32_t group, GroupState state, std::vector<GroupState>& seen, int max_frames = 2000) {
  seen = {find_group(w, group)->state};
  for (int i = 0; i < max_frames; ++i) {
    step(w, shy_input());
    const FigureGroup* g = find_group(w, group);
    if (!g) return false;
    if (seen.empty() || seen.back() != g->state) seen.push_back(g->state);
    if (g->state == state) return true;
  }
  return false;
}

TEST(ShySnowmen, AFullCycleReturnsEachSnowmanToItsExactPlace) {
  World w = shy_world();
  const std::uint32_t on_window = snowman(w, SupportKind::Window, 250.5f, 7);  // leaves to the right
  const std::uint32_t on_ground = snowman(w, SupportKind::Ground, 300.25f, 0);  // leaves to the left
  step(w, shy_input());

  set_hide_snowmen(w, true);
  std::vector<GroupState> seen;
  ASSERT_TRUE(run_until(w, on_window, GroupState::Hidden, seen));
  using S = GroupState;
  EXPECT_EQ(seen, (std::vector<S>{S::Idle, S::Leaving, S::Hopping, S::Leaving, S::Hidden}));
  EXPECT_EQ(find_group(w, on_window)->dir, 1);
  EXPECT_EQ(find_group(w, on_window)->support_kind, SupportKind::Ground);
  EXPECT_EQ(find_group(w, on_ground)->state, S::Hidden);
  EXPECT_EQ(find_group(w, on_ground)->dir, -1);
  for (int i = 0; i < 30; ++i) step(w, shy_input());  // hidden stays hidden
  EXPECT_EQ(find_group(w, on_window)->state, S::Hidden);
  EXPECT_EQ(find_group(w, on_window)->visible, 0);

  set_hide_snowmen(w, false);
  ASSERT_TRUE(run_until(w, on_window, GroupState::Idle, seen));
  EXPECT_EQ(seen, (std::vector<S>{S::Hidden, S::Peeking, S::Returning, S::Hopping, S::Returning, S::Idle}));
  for (int i = 0; i < 200 && find_group(w, on_ground)->state != S::Idle; ++i) step(w, shy_input());
  const FigureGroup& a = *find_group(w, on_window);
  EXPECT_EQ(a.support_kind, SupportKind::Window);
  EXPECT_EQ(a.support_key, 7u);
  EXPECT_EQ(a.support_x, 250.5f);
  EXPECT_FALSE(a.home_kind.has_value());
  const FigureGroup& b = *find_group(w, on_ground);
  EXPECT_EQ(b.state, S::Idle);
  EXPECT_EQ(b.support_kind, SupportKind::Ground);
  EXPECT_EQ(b.support_x, 300.25f);
}

TEST(ShySnowmen, WalkingSpeedsFollowTheMonitorsWidth) {
  struct Case {
    bool hurry;
    float leave;
  };
  for (const Case& c : {Case{false, 960}, Case{true, 3840}}) {
    World w = shy_world();
    const std::uint32_t id = snowman(w, SupportKind::Ground, 960, 0);  // the middle: walks right
    step(w, shy_input());
    w.hurry_snowmen = c.hurry;
    set_hide_snowmen(w, true);
    step(w, shy_input());
    FigureGroup& g = *find_group(w, id);
    ASSERT_EQ(g.state, GroupState::Leaving);
    EXPECT_EQ(g.dir, 1);
    const float x = g.support_x;
    step(w, shy_input());
    EXPECT_NEAR(find_group(w, id)->support_x - x, c.leave / 60, 1e-3f);
  }
  // Coming back at 960 px/s; peeking in at 240 px/s.
  World w = shy_world();
  const std::uint32_t id = snowman(w, SupportKind::Ground, 960, 0);
  FigureGroup& g = *find_group(w, id);
  g.state = GroupState::Peeking;
  g.dir = 1;
  g.support_x = 1934;
  step(w, shy_input());
  EXPECT_NEAR(find_group(w, id)->support_x, 1934 - 4, 1e-3f);
  find_group(w, id)->state = GroupState::Returning;
  find_group(w, id)->home_kind = SupportKind::Ground;
  find_group(w, id)->home_anchor = 100;
  step(w, shy_input());
  EXPECT_NEAR(find_group(w, id)->support_x, 1930 - 16, 1e-3f);
}

TEST(ShySnowmen, AClosedHomeWindowSendsTheSnowmanToItsAnchorOnTheGround) {
  World w = shy_world();
  const std::uint32_t id = snowman(w, SupportKind::Window, 390, 7);  // x 1691, near the right edge
  step(w, shy_input());
  set_hide_snowmen(w, true);
  std::vector<GroupState> seen;
  ASSERT_TRUE(run_until(w, id, GroupState::Hidden, seen));
  w.piles.erase(7);
  FrameInput in = Frames().rate(0);
  set_hide_snowmen(w, false);
  for (int i = 0; i < 600; ++i) step(w, in);
  const FigureGroup& g = *find_group(w, id);
  EXPECT_EQ(g.state, GroupState::Idle);
  EXPECT_EQ(g.support_kind, SupportKind::Ground);
  EXPECT_EQ(g.support_x, 1691);
}

TEST(ShySnowmen, ThoseThatLeftByOneEdgeComeBackApartAndSnowballsStay) {
  World w = shy_world();
  const std::uint32_t a = snowman(w, SupportKind::Ground, 200, 0);
  const std::uint32_t b = snowman(w, SupportKind::Ground, 250, 0);
  const std::uint32_t ball = snowman(w, SupportKind::Ground, 600, 0, false);
  step(w, shy_input());
  set_hide_snowmen(w, true);
  for (int i = 0; i < 300; ++i) step(w, shy_input());
  EXPECT_EQ(find_group(w, a)->state, GroupState::Hidden);
  EXPECT_EQ(find_group(w, b)->state, GroupState::Hidden);
  EXPECT_EQ(find_group(w, ball)->state, GroupState::Idle);
  EXPECT_EQ(find_group(w, ball)->support_x, 600);
  set_hide_snowmen(w, false);
  EXPECT_EQ(find_group(w, a)->walk_t, 0);
  EXPECT_FLOAT_EQ(find_group(w, b)->walk_t, -0.3f);
}

TEST(ShySnowmen, OnAWindowOverTwoMonitorsTheNearerOneCounts) {
  const FrameInput in = Frames().rate(0).add_monitor({1920, 0, 3840, 1080}).add_window(7, {1800, 600, 2100, 900});
  World w = world_with_pile(in, {1800, 600, 2100, 900}, 0);
  const std::uint32_t id = snowman(w, SupportKind::Window, 250, 7);  // x 2050: on the second monitor
  step(w, in);
  set_hide_snowmen(w, true);
  step(w, in);
  EXPECT_EQ(find_group(w, id)->dir, -1);  // the second monitor's left edge is nearer
}

TEST(ShySnowmen, ComingBackNeverHurriesAndHidingAgainTurnsThemBack) {
  // While the screen is shared they leave four times as fast, but come back and peek at the
  // plain speeds; hiding again turns a peeking or returning snowman round.
  for (const GroupState state : {GroupState::Peeking, GroupState::Returning}) {
    World w = shy_world();
    const std::uint32_t id = snowman(w, SupportKind::Ground, 1934, 0);
    FigureGroup& g = *find_group(w, id);
    g.state = state;
    g.dir = 1;
    g.home_kind = SupportKind::Ground;
    g.home_anchor = 100;
    w.hurry_snowmen = true;
    step(w, shy_input());
    EXPECT_NEAR(1934 - find_group(w, id)->support_x, state == GroupState::Peeking ? 4 : 16, 1e-3f);
    set_hide_snowmen(w, true);
    step(w, shy_input());
    EXPECT_EQ(find_group(w, id)->state, GroupState::Leaving);
  }
}

TEST(ShySnowmen, AHomeAnchorPastTheEdgeIsClampedInsideTheMonitor) {
  // The window reaches the monitor's right edge; the snowman stood 6 px from it, closer than
  // its largest radius (14), so without its window it comes back to 1920 - 14.
  const FrameInput in = Frames().rate(0).add_window(7, {1601, 600, 1920, 900});
  World w = world_with_pile(in, {1601, 600, 1920, 900}, 4);
  const std::uint32_t id = snowman(w, SupportKind::Window, 313, 7);
  step(w, in);
  set_hide_snowmen(w, true);
  for (int i = 0; i < 600 && find_group(w, id)->state != GroupState::Hidden; ++i) step(w, in);
  ASSERT_EQ(find_group(w, id)->state, GroupState::Hidden);
  EXPECT_FLOAT_EQ(find_group(w, id)->home_anchor, 1914);
  w.piles.erase(7);
  set_hide_snowmen(w, false);
  const FrameInput bare = Frames().rate(0);
  for (int i = 0; i < 600 && find_group(w, id)->state != GroupState::Idle; ++i) step(w, bare);
  EXPECT_EQ(find_group(w, id)->state, GroupState::Idle);
  EXPECT_EQ(find_group(w, id)->support_x, 1906);
}

World world_with_groups() {
  World w = new_world(1, 1);
  const auto group = [&](SupportKind kind, std::uint64_t key, std::int8_t dir, GroupState state) {
    FigureGroup g;
    g.support_kind = kind;
    g.support_key = key;
    g.dir = dir;
    g.state = state;
    w.figure_groups.push_back(std::move(g));
  };
  group(SupportKind::Ground, 0, 1, GroupState::Hidden);
  group(SupportKind::Ground, 0, -1, GroupState::Hidden);
  group(SupportKind::Ground, 0, 1, GroupState::Hidden);
  group(SupportKind::Ground, 1, 1, GroupState::Hidden);
  group(SupportKind::Ground, 0, 1, GroupState::Idle);
  group(SupportKind::Ground, 0, 1, GroupState::Hidden);
  return w;
}

TEST(SnowmenHidden, HidingSendsTheStandingOffAndReturningStaggersByPileAndEdge) {
  World w = world_with_groups();
  set_hide_snowmen(w, true);
  EXPECT_TRUE(w.hide_snowmen);
  EXPECT_EQ(w.figure_groups[4].walk_t, 1.0f);
  EXPECT_EQ(w.figure_groups[0].walk_t, 0.0f);
  set_hide_snowmen(w, true);  // no change, no new timers
  w.figure_groups[4].walk_t = 0.25f;
  set_hide_snowmen(w, true);
  EXPECT_EQ(w.figure_groups[4].walk_t, 0.25f);

  set_hide_snowmen(w, false);
  std::vector<float> t;
  for (const FigureGroup& g : w.figure_groups) t.push_back(g.walk_t);
  EXPECT_FLOAT_EQ(t[0], 0.0f);
  EXPECT_FLOAT_EQ(t[1], 0.0f);
  EXPECT_FLOAT_EQ(t[2], -0.3f);
  EXPECT_FLOAT_EQ(t[3], 0.0f);
  EXPECT_FLOAT_EQ(t[4], 0.25f);
  EXPECT_FLOAT_EQ(t[5], -0.6f);
}

}  // namespace
}  // namespace korvel
