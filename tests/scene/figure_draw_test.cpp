/*
 * Checks how balls, groups, sway and bows turn into draw commands, by exact counts and a few
 * positions. Tests of groups add the balls, dress the top one where needed, join them from the
 * bottom up with add_group and then call draw_figures. add_group also runs update_figure_groups,
 * so the positions a test compares with are those of the frame being drawn. A list used twice is
 * cleared in between unless it is already empty, so each count covers a single draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/hash.h"
#include "scene/figure_draw.h"
#include "sim/figures.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"

namespace korvel {
namespace {

World figure_world() {
  World w = new_world(5, 1);
  sync_ground(w, {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
  lay_out_pile_runs(w, {});
  w.time = 12.5;
  return w;
}

std::uint32_t add_ball(World& w, float x, float r, FigureState state = FigureState::Grouped) {
  return test::add_ball(w, x, 900, r, state);
}

// A group on the ground under its first ball (or carried by it), placed for the frame.
FigureGroup& add_group(World& w, std::vector<std::uint32_t> members, SupportKind kind = SupportKind::Ground) {
  // Read before members is moved from in the next statement. front() needs at least one member, so
  // an empty group cannot be made here.
  const float x = find_figure(w, members.front())->x;
  FigureGroup& g = test::add_group(w, std::move(members), kind, x);
  update_figure_groups(w);
  return g;
}

using test::dress;

std::size_t count(const DrawList& dl, DrawTag tag, Color c) {
  return static_cast<std::size_t>(
      std::count_if(dl.cmds.begin(), dl.cmds.end(), [&](const DrawCmd& d) { return d.tag == tag && d.color == c; }));
}

std::size_t count(const DrawList& dl, DrawTag tag) {
  return static_cast<std::size_t>(std::count_if(dl.cmds.begin(), dl.cmds.end(), [&](const DrawCmd& d) { return d.tag == tag; }));
}

// Buttons are told from other dark ellipses by this exact colour, which count() compares with ==.
constexpr Color COAL_BUTTON = rgba(30, 30, 36, 1);
constexpr Color TWIG = rgba(98, 66, 40, 1);

TEST(DrawBall, FourShapesAndFiveToEighteenSpeckles) {
  struct Case {
    float r;
    std::size_t cmds;
  };
  // Radius 0 keeps only the outline and 5 speckles; 700 caps the speckles at 18.
  for (const Case& c : {Case{0, 1 + 5}, Case{10, 4 + 7}, Case{700, 4 + 18}}) {
    World w = figure_world();
    add_ball(w, 300, c.r);
    DrawList dl = new_draw_list();
    draw_ball(dl, 1, w.figures[0]);
    EXPECT_EQ(dl.cmds.size(), c.cmds) << c.r;
    // Speckles are drawn last and there are at least five, so the last five commands are speckles
    // for every radius. A failed size check above does not stop the test, and std::min keeps the
    // start index from wrapping below zero if fewer than five commands were drawn.
    for (std::size_t i = dl.cmds.size() - std::min<std::size_t>(dl.cmds.size(), 5); i < dl.cmds.size(); ++i) {
      EXPECT_EQ(dl.cmds[i].tag, DrawTag::Sprite);
      EXPECT_GE(dl.cmds[i].v[2], 0.55f);  // speckle size at least 0.55 s
    }
  }
}

TEST(FigureLayer, ArmsAndChestOnTheBallUnderTheHead) {
  for (std::size_t balls : {1u, 2u, 3u}) {
    SCOPED_TRACE(balls);
    World w = figure_world();
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < balls; ++i) ids.push_back(add_ball(w, 500, 16.0f - 3 * static_cast<float>(i)));
    FigureDress& d = dress(w, ids.back());
    d.arms = 1;
    d.chest = Chest::Buttons;
    d.scarf = 1;
    add_group(w, ids);
    DrawList dl = new_draw_list();
    draw_figures(w, dl);
    const std::size_t twigs = count(dl, DrawTag::Line, TWIG);
    // A lone ball is a head without a body, so arms, buttons and scarf are all left out although
    // the dress asks for them. The continue also keeps the unsigned balls - 2 below from wrapping
    // round.
    if (balls == 1) {
      EXPECT_EQ(twigs, 0u);
      EXPECT_EQ(count(dl, DrawTag::Ellipse, COAL_BUTTON), 0u);
      EXPECT_EQ(count(dl, DrawTag::Line, DRESS_COLORS[2]), 0u);  // no scarf
      continue;
    }
    EXPECT_EQ(twigs, 8u);
    EXPECT_EQ(count(dl, DrawTag::Ellipse, COAL_BUTTON), balls == 3 ? 5u : 3u);
    EXPECT_EQ(count(dl, DrawTag::Line, DRESS_COLORS[2]), 1u);  // the collar
    // The first arm starts at the body's left shoulder.
    const Figure& body = *find_figure(w, ids[balls - 2]);
    // The first twig in drawing order begins the left arm. With two balls the body is the bottom
    // one of radius 16, so the arm starts 12.48 left of its centre and 4.8 above it; with three it
    // is the middle one of radius 13.
    const auto arm = std::find_if(dl.cmds.begin(), dl.cmds.end(), [](const DrawCmd& c) { return c.color == TWIG; });
    EXPECT_FLOAT_EQ(arm->v[0], body.x - 0.78f * body.r);
    EXPECT_FLOAT_EQ(arm->v[1], body.y - 0.3f * body.r);
    // The ground shadow comes first, under the bottom ball.
    EXPECT_EQ(dl.cmds[0].tag, DrawTag::Ellipse);
    EXPECT_EQ(dl.cmds[0].v[1], w.figure_groups[0].base_y + 0.6f);
  }
}

TEST(FigureLayer, ACarriedGroupDrawsItsHeldBaseAndNoShadow) {
  World w = figure_world();
  const std::uint32_t base = add_ball(w, 500, 12, FigureState::Held);
  const std::uint32_t head = add_ball(w, 500, 9);
  FigureGroup& g = add_group(w, {base, head}, SupportKind::Carried);
  DrawList dl = new_draw_list();
  draw_figures(w, dl);
  const std::size_t with_group = dl.cmds.size();
  // Two balls and one contact shadow; no ground shadow, and the held base only once.
  EXPECT_EQ(with_group, (4 + 8) + 1 + (4 + 7));
  g.visible = 0;
  clear_draw_list(dl);
  draw_figures(w, dl);
  EXPECT_TRUE(dl.cmds.empty());
  // A ball in no group is drawn as a loose ball.
  add_ball(w, 900, 10, FigureState::Loose);
  // The hidden group still adds nothing, not even its held base, so the list holds the loose ball
  // alone.
  draw_figures(w, dl);
  EXPECT_EQ(dl.cmds.size(), 4u + 7u);
}

TEST(FigureLayer, TheCursorAtTheBodysXFacesLeft) {
  World w = figure_world();
  const std::uint32_t a = add_ball(w, 500, 16);
  const std::uint32_t b = add_ball(w, 500, 12);
  dress(w, b).arms = 1;
  add_group(w, {a, b}).alert = 1;
  auto arms = [&](float cursor_x, bool present) {
    w.cursor = {present ? 1 : 0, cursor_x, 500};
    DrawList dl = new_draw_list();
    draw_figures(w, dl);
    std::vector<DrawCmd> out;
    for (const DrawCmd& c : dl.cmds) {
      if (c.color == TWIG) out.push_back(c);
    }
    return out;
  };
  const float bx = find_figure(w, a)->x;
  // Only the side matters, not the distance: a cursor exactly at the body's x gives the same arms
  // as one 100 to the left, while half a unit to the right already changes them.
  EXPECT_EQ(arms(bx, true), arms(bx - 100, true));
  EXPECT_NE(arms(bx, true), arms(bx + 0.5f, true));
  // The x of an absent cursor must be ignored, since 0 would otherwise count as left of the body.
  EXPECT_EQ(arms(0, false), arms(bx + 100, true));  // no cursor: the right arm faces
}

TEST(FigureSway, TowardsTheCursorOrASlowIdleSway) {
  World w = figure_world();
  add_ball(w, 500, 10);
  const Figure& f = w.figures[0];
  const float h = hash01(f.seed * HASH_PHI, 9);
  // The hash of the seed shifts the phase, so figures with different seeds need not sway in step.
  // Without a cursor the sway stays within 0.3 either way.
  EXPECT_FLOAT_EQ(figure_sway(w, f), 0.3f * static_cast<float>(std::sin(6.0 * h + 0.3 * w.time)));
  w.cursor = {1, 650, 0};
  // The ball is at x 500, so a cursor 150 to its right gives 0.5. The next one is 5500 to its
  // left, and the sway is held at -1 instead of growing with the distance.
  EXPECT_FLOAT_EQ(figure_sway(w, f), 0.5f);
  w.cursor = {1, -5000, 0};
  EXPECT_FLOAT_EQ(figure_sway(w, f), -1);
}

TEST(FigureBow, PolygonsAndKnotOnlyWithAVisibleColour) {
  DrawList dl = new_draw_list();
  draw_figure_bow(dl, 100, 100, 10, 0.3f, DRESS_COLORS[4], 1);
  EXPECT_EQ(count(dl, DrawTag::Polygon), 6u);
  EXPECT_EQ(count(dl, DrawTag::Line), 2u);
  EXPECT_EQ(count(dl, DrawTag::Ellipse), 2u);
  clear_draw_list(dl);
  draw_figure_bow(dl, 100, 100, 10, 0.3f, with_alpha(DRESS_COLORS[4], 0.004f), 1);
  EXPECT_EQ(count(dl, DrawTag::Polygon), 0u);
  EXPECT_EQ(count(dl, DrawTag::Ellipse), 0u);
  EXPECT_EQ(count(dl, DrawTag::Line), 2u);  // the sheen has its own alpha
}

}  // namespace
}  // namespace korvel
