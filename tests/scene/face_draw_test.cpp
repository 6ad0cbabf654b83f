/*
 * Checks how a figure's face is drawn by counting draw commands of one kind and colour and by
 * reading positions out of a few of them. Each test sets up a FaceWorld, one ball of radius 20 at
 * time 20, changes its dress or cursor and calls draw(), which fills a new list. Colour tells
 * parts of the same shape apart, so a test picks a mouth and nose that do not share the colour it
 * counts, or adds them to the expected number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene/face_draw.h"
#include "scene/figure_draw.h"
#include "sim/figures.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"

namespace korvel {
namespace {

// These must equal the drawn colours exactly, because count() compares with ==. If a shade changed
// only in the drawing code, checks for a number would fail, but checks for zero would pass without
// testing anything.
constexpr Color COAL = rgba(28, 28, 34, 1);
constexpr Color OPEN_MOUTH = rgba(40, 26, 32, 1);
constexpr Color MOUSTACHE = rgba(72, 46, 30, 1);
constexpr Color SUNGLASSES = rgba(22, 22, 30, 1);
constexpr Color CARROT = rgba(240, 126, 34, 1);

struct FaceWorld {
  World w = new_world(5, 1);
  std::uint32_t id = 0;
  FaceWorld() {
    w.time = 20;
    id = test::add_ball(w, 500, 400, 20);
  }
  // Returns the dress already there and makes one only for a bare figure, so what a test has set
  // survives draw(), which calls this again.
  FigureDress& dress() { return find_figure(w, id)->dress ? *find_figure(w, id)->dress : test::dress(w, id); }
  DrawList draw() {
    DrawList dl = new_draw_list();
    draw_face(w, dl, *find_figure(w, id), dress());
    return dl;
  }
};

std::size_t count(const DrawList& dl, DrawTag tag, Color c) {
  return static_cast<std::size_t>(
      std::count_if(dl.cmds.begin(), dl.cmds.end(), [&](const DrawCmd& d) { return d.tag == tag && d.color == c; }));
}

TEST(FaceDraw, EyesOpenCloseAndWiden) {
  struct Case {
    const char* what;
    Eyes eyes;
    bool blinking, startled;
    std::uint8_t style;
    std::size_t coal_lines;   // closed eyes, lashes and brows
    std::size_t white_discs;  // googly whites (radius checked below)
  };
  // Closed eyes give one line each (2), raised brows one each (2) and lashes three each (6). Being
  // startled wins over a blink that is due, so the third row expects the two brows and both white
  // discs.
  const Case cases[] = {
      {"coal, blinking: one short line each", Eyes::Coal, true, false, 1, 2, 0},
      {"googly, blinking: one short line each", Eyes::Googly, true, false, 1, 2, 0},
      {"googly, startled while the blink is due: open", Eyes::Googly, true, true, 0, 2, 2},
      {"coal with lashes", Eyes::Coal, false, false, 1, 6, 0},
      {"sunglasses, blinking: never close, no lashes", Eyes::Sunglasses, true, false, 1, 0, 0},
      {"sunglasses, startled: raised brows", Eyes::Sunglasses, false, true, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaceWorld f;
    FigureDress& d = f.dress();
    d.eyes = c.eyes;
    d.style = c.style;
    d.mouth = Mouth::RedSmile;  // no coal in the mouth
    d.nose = 1;   // a carrot: no coal nose
    // The clock stands at 20: a blink begun at 19.95 is still under way, one begun at 0 is long
    // over, and a startle until 21 has not run out.
    d.blink_at = c.blinking ? 19.95 : 0;
    d.startled_until = c.startled ? 21 : 0;
    const DrawList dl = f.draw();
    EXPECT_EQ(count(dl, DrawTag::Line, COAL), c.coal_lines);
    std::size_t whites = 0;
    for (const DrawCmd& cmd : dl.cmds) {
      if (cmd.tag == DrawTag::Ellipse && cmd.color == WHITE) {
        ++whites;
        // whites is already raised, so 1 means the first disc. For this ball 4.0 and 4.8 exceed
        // the lower bounds 2.6 and 3.1, and the factor 1.3 makes the radii 5.2 and 6.24.
        EXPECT_FLOAT_EQ(cmd.v[2], std::max(whites == 1 ? 4.0f : 4.8f, whites == 1 ? 2.6f : 3.1f) * 1.3f);
      }
    }
    EXPECT_EQ(whites, c.white_discs);
    if (c.eyes == Eyes::Sunglasses) {
      EXPECT_EQ(count(dl, DrawTag::Ellipse, SUNGLASSES), 2u);
    }
  }
}

TEST(FaceDraw, MouthAndNose) {
  FaceWorld f;
  FigureDress& d = f.dress();
  d.mouth = Mouth::Moustache;
  d.nose = 0;
  DrawList dl = f.draw();
  EXPECT_EQ(count(dl, DrawTag::Line, MOUSTACHE), 6u);
  EXPECT_EQ(count(dl, DrawTag::Ellipse, COAL), 2u + 1u);  // two coal eyes and the coal nose
  d.startled_until = 30;
  dl = f.draw();
  EXPECT_EQ(count(dl, DrawTag::Line, MOUSTACHE), 0u);  // the open mouth takes its place
  EXPECT_EQ(count(dl, DrawTag::Ellipse, OPEN_MOUTH), 1u);

  // The carrot points to the side the figure leans to; straight up counts as right.
  d.startled_until = 0;
  d.nose = 1;
  // A polygon's corners are kept in points, starting at index first; the second corner is the
  // carrot's tip.
  auto tip_x = [&](float cursor_x) {
    f.w.cursor = {1, cursor_x, 0};
    const DrawList l = f.draw();
    const auto it = std::find_if(l.cmds.begin(), l.cmds.end(), [](const DrawCmd& c) { return c.color == CARROT; });
    return l.points[it->first + 1].x;
  };
  EXPECT_GT(tip_x(500), 500);
  EXPECT_LT(tip_x(400), 500);
  EXPECT_GT(tip_x(700), 500);
}

TEST(FaceDraw, WithoutACursorTheEyesLookDownAndDrift) {
  FaceWorld f;
  f.dress().mouth = Mouth::RedSmile;  // no coal dots before the eyes
  const DrawList dl = f.draw();
  const auto eye = std::find_if(dl.cmds.begin(), dl.cmds.end(), [](const DrawCmd& c) { return c.tag == DrawTag::Ellipse && c.color == COAL; });
  const Figure& fig = *find_figure(f.w, f.id);
  const float sway = figure_sway(f.w, fig);
  const float ex = fig.x + 0.1f * sway * 20 - 0.33f * 20, ey = fig.y - 0.16f * 20;
  // The 20 in the sine is the time, in the other products the radius. The gaze drifts by at most
  // 0.5 to either side, which moves the eye by no more than 0.03 * 20 * 0.5 = 0.3; the downward
  // shift stays at 0.36.
  const float gx = 0.5f * static_cast<float>(std::sin(0.7 * 20 + static_cast<float>(fig.seed)));
  EXPECT_NEAR(eye->v[0], ex + 0.03f * 20 * gx, 1e-4f);
  EXPECT_NEAR(eye->v[1], ey + 0.03f * 20 * 0.6f, 1e-4f);
}

TEST(FaceDraw, EveryHatHasItsShapes) {
  struct Case {
    Hat hat;
    std::size_t polygons, ellipses, lines;  // beyond the bare face's
  };
  const Case cases[] = {
      {Hat::None, 0, 0, 0},     {Hat::TopHat, 3, 0, 1},          {Hat::Beanie, 2, 1, 3}, {Hat::Beret, 0, 2, 1},
      {Hat::SunHat, 2, 2 + 2 * 7, 0}, {Hat::BigBow, 6, 2, 2}, {Hat::Cone, 4, 0, 0},   {Hat::PartyHat, 1, 4, 1},
  };
  auto tally = [](const DrawList& dl, DrawTag tag) {
    return static_cast<std::size_t>(std::count_if(dl.cmds.begin(), dl.cmds.end(), [&](const DrawCmd& c) { return c.tag == tag; }));
  };
  FaceWorld bare;
  const DrawList base = bare.draw();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.hat));
    FaceWorld f;
    f.dress().hat = c.hat;
    const DrawList dl = f.draw();
    // These counts are unsigned: a hat that removed shapes of the bare face would wrap round to a
    // huge number and fail.
    EXPECT_EQ(tally(dl, DrawTag::Polygon) - tally(base, DrawTag::Polygon), c.polygons);
    EXPECT_EQ(tally(dl, DrawTag::Ellipse) - tally(base, DrawTag::Ellipse), c.ellipses);
    EXPECT_EQ(tally(dl, DrawTag::Line) - tally(base, DrawTag::Line), c.lines);
  }
  // A hat colour too faint to see draws nothing of its own colour.
  FaceWorld faint;
  faint.dress().hat = Hat::Beanie;
  faint.dress().hat_color.a = 0.004f;
  EXPECT_EQ(count(faint.draw(), DrawTag::Polygon, faint.dress().hat_color), 0u);
}

}  // namespace
}  // namespace korvel
