#include "tree/tree_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/tree_fixture.h"
#include "tree/decor_layout.h"
#include "tree/tier_outline.h"
#include "tree/tree_decor.h"
#include "tree/tree_place.h"

namespace korvel {
namespace {

constexpr Rect AREA{0, 0, 1920, 1040};

// A plain tree: only the tiers and the trunk or pot, no decoration.
Tree tree_of(const TreeSpec& spec, float progress, bool reduce_motion = false) {
  Tree t;
  t.spec = spec;
  t.progress = progress;
  t.reduce_motion = reduce_motion;
  t.placement = place_tree(spec, AREA, 1040);
  return t;
}

DrawList draw(const Tree& t, double time = 3.25, float scale = 1) {
  DrawList dl = new_draw_list();
  draw_tree(dl, *t.placement, t.spec, time, scale, t);
  return dl;
}

// FNV-1a over every byte that a back end reads: the commands' fields and the points.
std::uint64_t hash_of(const DrawList& dl) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto eat = [&h](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ULL;
  };
  for (const DrawCmd& c : dl.cmds) {
    eat(&c.tag, 1);
    eat(&c.sub, 1);
    eat(c.v, sizeof c.v);
    eat(&c.first, 4);
    eat(&c.count, 4);
    eat(&c.color.a, 4);
    eat(&c.color.r, 1);
    eat(&c.color.g, 1);
    eat(&c.color.b, 1);
  }
  for (const Vec2& p : dl.points) {
    eat(&p.x, 4);
    eat(&p.y, 4);
  }
  return h;
}

TEST(TreeDraw, EaseOutBackOvershootsAndSettles) {
  EXPECT_FLOAT_EQ(ease_out_back(0), 0);
  EXPECT_FLOAT_EQ(ease_out_back(1), 1);
  EXPECT_GT(ease_out_back(0.6f), 1);
}

TEST(TreeDraw, ShadesRoundAndClamp) {
  // Gold needles' brightest fir layer: red saturates.
  EXPECT_EQ(shade(needle_color(Needles::Gold), 1.18f), (Color{1, 255, 218, 70}));
  EXPECT_EQ(shade(Color{0.5f, 10, 3, 0}, 0.25f), (Color{0.5f, 3, 1, 0}));  // 2.5 and 0.75 round away from zero
}

TEST(TreeDraw, ProgressZeroDrawsNothingAndNoHeightDrawsNothing) {
  EXPECT_TRUE(draw(tree_of(TreeSpec{}, 0)).cmds.empty());
  Tree flat = tree_of(TreeSpec{}, 1);
  flat.placement = place_tree(flat.spec, Rect{0, 0, 1920, 0}, 0);
  EXPECT_TRUE(draw(flat).cmds.empty());
}

TEST(TreeDraw, SameTreeTwiceGivesTheSameCommands) {
  TreeSpec spec;
  spec.garland = Garland::Ribbon;
  Tree t = tree_of(spec, 0.8f);
  t.tier_sway = {1.5f, -0.5f, 2, 0, 0.25f};
  t.ornament_angle = {0.2f, -0.1f};
  t.swag_angle = {0.05f};
  const DrawList a = draw(t, 17.5);
  const DrawList b = draw(t, 17.5);
  EXPECT_EQ(a.cmds, b.cmds);
  EXPECT_EQ(a.points, b.points);
}

// A few representative trees, pinned per build (the two builds' maths libraries may round
// differently; today they agree): a changed colour, order or formula moves the hash. A deliberate
// change of the drawing updates them after a look at the gallery.
TEST(TreeDraw, RepresentativeTreesMatchTheirPinnedHashes) {
  struct Case {
    TreeSpec spec;
    float progress;
    bool reduce_motion;
    std::uint64_t native, windows;
  };
  const auto spec = [](TreeStyle st, Needles n, Lights l, LightPattern p, Ornaments o, Garland g, Topper t) {
    TreeSpec s;
    s.on = true;
    s.style = st;
    s.needles = n;
    s.lights = l;
    s.pattern = p;
    s.ornaments = o;
    s.garland = g;
    s.topper = t;
    return s;
  };
  const Case cases[] = {
      {spec(TreeStyle::Fir, Needles::Pine, Lights::Warm, LightPattern::Twinkle, Ornaments::Baubles, Garland::Ribbon,
            Topper::Star),
       1, false, 0x2dd03e245c26891dULL, 0x2dd03e245c26891dULL},
      {spec(TreeStyle::Nordic, Needles::Gold, Lights::Colorful, LightPattern::Chase, Ornaments::Baubles, Garland::Pearls,
            Topper::Star),
       1, false, 0xdac5b0bd900cc186ULL, 0xdac5b0bd900cc186ULL},
      {spec(TreeStyle::Storybook, Needles::Frosted, Lights::Icy, LightPattern::Breathe, Ornaments::Candy,
            Garland::Tinsel, Topper::Angel),
       1, false, 0x1014a9fe3c641ad6ULL, 0x1014a9fe3c641ad6ULL},
      {spec(TreeStyle::Storybook, Needles::Spruce, Lights::Warm, LightPattern::Steady, Ornaments::Snowflakes,
            Garland::Ribbon, Topper::None),
       0.62f, false, 0xb4571176e73a54dcULL, 0xb4571176e73a54dcULL},
      {spec(TreeStyle::Fir, Needles::Spruce, Lights::Colorful, LightPattern::Twinkle, Ornaments::Snowflakes,
            Garland::Tinsel, Topper::Snowflake),
       0.5f, true, 0x8404db78269d09f3ULL, 0x8404db78269d09f3ULL},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Tree t = tree_of(cases[i].spec, cases[i].progress, cases[i].reduce_motion);
    t.tier_sway = {1.25f, 0.75f, -0.5f, 0.25f};
    t.ornament_angle = {0.3f, -0.2f, 0.1f};
    t.swag_angle = {0.1f, -0.05f};
    const std::uint64_t h = hash_of(draw(t, 4.75, 1.25f));
#ifdef _WIN32
    EXPECT_EQ(h, cases[i].windows) << i << std::hex << " 0x" << h;
#else
    EXPECT_EQ(h, cases[i].native) << i << std::hex << " 0x" << h;
#endif
  }
}

TEST(TreeDraw, ReducedMotionFadesAtFullSize) {
  TreeSpec spec;
  spec.garland = Garland::Pearls;
  const DrawList full = draw(tree_of(spec, 1, true));
  const DrawList half = draw(tree_of(spec, 0.5f, true));
  ASSERT_EQ(full.cmds.size(), half.cmds.size());
  EXPECT_EQ(full.points, half.points);
  for (std::size_t i = 0; i < full.cmds.size(); ++i) {
    DrawCmd c = full.cmds[i];
    c.color.a *= 0.5f;
    EXPECT_EQ(half.cmds[i], c) << i;
  }
  // Without reduced motion a full tree is drawn unscaled: its trunk is where the placement puts it.
  const Tree t = tree_of(test::bare_tree(TreeStyle::Fir), 1);
  const DrawList dl = draw(t);
  EXPECT_EQ(dl.cmds[0].v[0], static_cast<float>(t.placement->trunk.l));
  EXPECT_EQ(dl.cmds[0].v[2], static_cast<float>(t.placement->trunk.r));
}

// A fir tier's shapes: shadow, body and first inner layer with barbs and k + 1 fringe teeth,
// then the two small layers with 3 and 2 teeth.
std::size_t fir_tier_cmds(std::size_t i) {
  const std::size_t k = std::min<std::size_t>(i + 1, 5) + 3;
  return 3 * (1 + 6 + (k + 1)) + (1 + 4) + (1 + 3);
}

TEST(TreeDraw, GrowInScalesTheLowestTierFirstAndDropsTheTopOne) {
  const TreeSpec spec = test::bare_tree(TreeStyle::Fir);
  const Tree t = tree_of(spec, 0.3f);
  const TreeGrowth g = tree_growth(*t.placement, spec, t);
  ASSERT_TRUE(g.animating);
  EXPECT_GT(g.tiers[4].s, 1);  // overshooting already
  EXPECT_EQ(g.tiers[0].s, 0);

  const DrawList grown = draw(tree_of(spec, 1));
  const DrawList growing = draw(t);
  // The trunk and every tier but the top one.
  EXPECT_EQ(grown.cmds.size(), 2 + fir_tier_cmds(0) + fir_tier_cmds(1) + fir_tier_cmds(2) + fir_tier_cmds(3) +
                                   fir_tier_cmds(4));
  EXPECT_EQ(growing.cmds.size(), grown.cmds.size() - fir_tier_cmds(0));
  // The lowest tier's shadow apex, scaled about its base line's centre, which stays on the ground.
  const TierGrowth& low = g.tiers[4];
  const Vec2 a = grown.points[grown.cmds[2].first];
  const Vec2 b = growing.points[growing.cmds[2].first];
  EXPECT_FLOAT_EQ(b.x, a.x * low.s + (low.px - low.px * low.s));
  EXPECT_FLOAT_EQ(b.y, a.y * low.s + (low.nb - low.by * low.s));
  EXPECT_FLOAT_EQ(low.nb, 1040 + (low.by - 1040) * low.s);
  // The trunk scales with the lowest tier about the foot of the tree.
  EXPECT_FLOAT_EQ(growing.cmds[0].v[3] - growing.cmds[0].v[1], (grown.cmds[0].v[3] - grown.cmds[0].v[1]) * low.s);
  EXPECT_FLOAT_EQ(growing.cmds[0].v[3], 1040);
}

TEST(TreeDraw, ScaleCommandsTransformsOrCutsBack) {
  DrawList dl = new_draw_list();
  push_sprite(dl, SpriteKind::Dot, 1, 1, 1, 0.5f, WHITE);
  const DrawMark m = draw_mark(dl);
  push_sprite(dl, SpriteKind::Dot, 10, 20, 4, 0.5f, WHITE);
  push_line(dl, 0, 0, 10, 0, 2, WHITE);
  push_ellipse(dl, 5, 5, 2, 3, WHITE);
  push_fill_rect(dl, 0, 0, 4, 4, WHITE);
  const std::array<Vec2, 3> tri{Vec2{0, 0}, Vec2{2, 0}, Vec2{0, 2}};
  push_polygon(dl, tri, WHITE);
  scale_commands(dl, m.cmd, m.point, 100, 200, 0.5f);
  EXPECT_EQ(dl.cmds[0].v[0], 1);  // before the mark: untouched
  EXPECT_EQ(dl.cmds[1].v[0], 105);
  EXPECT_EQ(dl.cmds[1].v[1], 210);
  EXPECT_EQ(dl.cmds[1].v[2], 2);
  EXPECT_EQ(dl.cmds[1].v[3], 0.5f);  // the angle stays
  EXPECT_EQ(dl.cmds[2].v[2], 105);
  EXPECT_EQ(dl.cmds[2].v[4], 1);
  EXPECT_EQ(dl.cmds[3].v[3], 1.5f);
  EXPECT_EQ(dl.cmds[4].v[2], 102);
  EXPECT_EQ(dl.points[2], (Vec2{100, 201}));
  scale_commands(dl, m.cmd, m.point, 0, 0, 0.001f);
  EXPECT_EQ(dl.cmds.size(), 1u);
  EXPECT_TRUE(dl.points.empty());
}

TEST(TreeDraw, FirTrunkStartsAtTheLowestLedge) {
  const Tree t = tree_of(test::bare_tree(TreeStyle::Fir), 1);
  const DrawList dl = draw(t);
  ASSERT_EQ(dl.cmds[0].tag, DrawTag::FillRect);
  EXPECT_EQ(dl.cmds[0].v[1], static_cast<float>(t.placement->ledges.back().t));
  EXPECT_EQ(dl.cmds[0].color, (Color{1, 107, 74, 46}));
  EXPECT_EQ(dl.cmds[1].v[0], (t.placement->trunk.l + t.placement->trunk.r) * 0.5f);  // the shaded right half
}

// The lengths of the runs of commands that pass a test, in drawing order.
template <class Pred>
std::vector<std::size_t> runs(const DrawList& dl, Pred pred) {
  std::vector<std::size_t> out;
  bool in = false;
  for (const DrawCmd& c : dl.cmds) {
    if (pred(c)) {
      if (!in) out.push_back(0);
      ++out.back();
    }
    in = pred(c);
  }
  return out;
}

TEST(TreeDraw, NordicHemsAndStorybookScallopsGrowDownTheTree) {
  // Lowest tier first: its 12 hem segments cast 12 shadow triangles, the top tier's 6.
  const DrawList nordic = draw(tree_of(test::bare_tree(TreeStyle::Nordic), 1));
  const auto shadow = [](const DrawCmd& c) { return c.color == Color{0.2f, 3, 16, 10}; };
  EXPECT_EQ(runs(nordic, shadow), (std::vector<std::size_t>{12, 10, 8, 6}));
  // Rows of 7, 6 and 5 scallops and a highlight on the lowest tier; 4, 3, 2 and one on the top.
  const DrawList story = draw(tree_of(test::bare_tree(TreeStyle::Storybook), 1));
  const auto ellipse = [](const DrawCmd& c) { return c.tag == DrawTag::Ellipse; };
  EXPECT_EQ(runs(story, ellipse), (std::vector<std::size_t>{19, 16, 13, 10}));
  // The pot comes after the tiers: four quads in its two browns and the rim's.
  ASSERT_GE(story.cmds.size(), 4u);
  EXPECT_EQ(story.cmds.back().color, (Color{1, 186, 104, 65}));
}

TEST(TreeDraw, NordicPaletteLightFromTheLeft) {
  // The lowest tier's segments after its shadow: leftmost in the brightest pine colour.
  const DrawList dl = draw(tree_of(test::bare_tree(TreeStyle::Nordic), 1));
  const std::size_t first = 2 + 12;  // trunk and shadow fan
  EXPECT_EQ(dl.cmds[first].color, (Color{1, 78, 154, 120}));
  EXPECT_EQ(dl.cmds[first + 1].color, (Color{1, 60, 132, 102}));  // its inner triangle, one darker
  EXPECT_EQ(dl.cmds[first + 22].color, (Color{1, 15, 44, 35}));   // the rightmost segment
}

}  // namespace
}  // namespace korvel
