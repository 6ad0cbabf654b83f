#include "tree/tree_decor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/hash.h"
#include "support/tree_fixture.h"
#include "tree/decor_layout.h"
#include "tree/tree_place.h"

namespace korvel {
namespace {

constexpr Rect AREA{0, 0, 1920, 1040};
constexpr Color WARM{1, 255, 196, 107};

// One tree, its layout and growth, ready to draw single decorations of.
struct Decorated {
  Tree tree;
  DecorLayout layout;
  TreeGrowth growth;
  float scale = 1;

  explicit Decorated(const TreeSpec& spec, float progress = 1, Rect area = AREA, float sc = 1) : scale(sc) {
    tree.spec = spec;
    tree.progress = progress;
    tree.placement = place_tree(spec, area, area.b);
    layout = layout_decorations(*tree.placement, spec, sc);
    growth = tree_growth(*tree.placement, spec, tree);
  }
  TreeDecor decor(double time = 0) const {
    return TreeDecor{*tree.placement, tree.spec, tree, layout, time, scale, growth};
  }
};

TreeSpec lights_only(Garland garland = Garland::None, Lights lights = Lights::Warm,
                     LightPattern pattern = LightPattern::Steady) {
  TreeSpec s = test::bare_tree();
  s.garland = garland;
  s.lights = lights;
  s.pattern = pattern;
  return s;
}

std::size_t bulbs_for(const Swag& s, float sc) {
  return std::clamp<std::size_t>(static_cast<std::size_t>(std::round(std::hypot(s.x1 - s.x0, s.y1 - s.y0) / (24 * sc))), 2, 4);
}

// The bulbs' cores: hard dots of radius 2 sc in the lights' colour, in drawing order.
std::vector<DrawCmd> cores(const DrawList& dl, float sc = 1) {
  std::vector<DrawCmd> out;
  for (const DrawCmd& c : dl.cmds)
    if (c.tag == DrawTag::Sprite && c.sub == 0 && c.v[2] == 2 * sc && !(c.color.r == 255 && c.color.g == 255 && c.color.b == 255))
      out.push_back(c);
  return out;
}

std::size_t wires(const DrawList& dl) {
  std::size_t n = 0;
  for (const DrawCmd& c : dl.cmds) n += c.tag == DrawTag::Line && c.color == Color{1, 24, 32, 28};
  return n;
}

TEST(LightPattern, BrightnessOverTime) {
  struct Case {
    LightPattern pattern;
    bool reduce;
    double t;
    float u1, u3;
    std::size_t tier;
    float q;
    float want;
  };
  const Case cases[] = {
      {LightPattern::Steady, false, 12.3, 0.4f, 0.7f, 2, 0.5f, 1},
      // Breathe: 4 s, or 8 s with reduced motion, from 0.55 to 1.
      {LightPattern::Breathe, false, 0, 0, 0, 0, 0, 0.775f},
      {LightPattern::Breathe, false, 1, 0, 0, 0, 0, 1},
      {LightPattern::Breathe, false, 3, 0, 0, 0, 0, 0.55f},
      {LightPattern::Breathe, true, 1, 0, 0, 0, 0, 0.775f + 0.225f * std::sin(std::numbers::pi_v<float> / 4)},
      {LightPattern::Breathe, true, 2, 0, 0, 0, 0, 1},
      {LightPattern::Breathe, true, 6, 0, 0, 0, 0, 0.55f},
      // Twinkle: each light its own phase u1 and period 1.2 + 1.2 u3; still with reduced motion.
      {LightPattern::Twinkle, false, 0, 0.25f, 0, 0, 0, 1},
      {LightPattern::Twinkle, false, 0.6, 0.25f, 0, 0, 0, 0.55f},
      {LightPattern::Twinkle, false, 0, 0.75f, 1, 0, 0, 0.55f},
      {LightPattern::Twinkle, false, 1.2, 0.75f, 1, 0, 0, 1},
      {LightPattern::Twinkle, true, 0.6, 0.25f, 0, 0, 0, 1},
      {LightPattern::Chase, true, 0.75, 0, 0, 0, 0.5f, 1},
      {LightPattern::Steady, true, 0.75, 0, 0, 0, 0.5f, 1},
      // Chase: the head at q = (t / 1.5 - 0.2 tier) mod 1, fading over a third of the cycle.
      {LightPattern::Chase, false, 0.75, 0, 0, 0, 0.5f, 1},
      {LightPattern::Chase, false, 0.75, 0, 0, 0, 0.4f, 0.35f + 0.65f * 0.7f},
      {LightPattern::Chase, false, 0.75, 0, 0, 0, 0.6f, 0.35f},
      {LightPattern::Chase, false, 0.75, 0, 0, 1, 0.25f, 0.35f + 0.65f * 0.85f},  // lower tiers later
      {LightPattern::Chase, false, 0.75 + 1.5, 0, 0, 1, 0.25f, 0.35f + 0.65f * 0.85f},  // every 1.5 s
      // Days into the run the lights still follow the clock.
      {LightPattern::Chase, false, 864000.75, 0, 0, 0, 0.5f, 1},
      {LightPattern::Breathe, false, 864001, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(light_brightness(c.pattern, c.reduce, c.t, c.u1, c.u3, c.tier, c.q), c.want, 2e-5f)
        << static_cast<int>(c.pattern) << " reduce " << c.reduce << " t " << c.t << " q " << c.q;
  }
}

TEST(LightPattern, ChaseHeadRunsLeftToRightAlongEachTier) {
  const Decorated tr(lights_only(Garland::None, Lights::Warm, LightPattern::Chase));
  // The bulbs of each tier, in drawing order (left to right along the tier).
  std::vector<std::size_t> per_tier(tr.tree.placement->ledges.size(), 0);
  for (const Swag& s : tr.layout.swags) per_tier[s.tier] += bulbs_for(s, 1);
  for (std::size_t e = 0; e < per_tier.size(); ++e) {
    std::size_t first = 0;
    for (std::size_t k = 0; k < e; ++k) first += per_tier[k];
    const std::size_t n = per_tier[e];
    for (std::size_t k = 0; k < n; ++k) {
      // Just after the head passed bulb k.
      const double t = 1.5 * ((static_cast<double>(k) + 0.5) / static_cast<double>(n) + 0.2 * static_cast<double>(e)) + 0.01;
      DrawList dl = new_draw_list();
      draw_lights(dl, tr.decor(t));
      const std::vector<DrawCmd> c = cores(dl);
      ASSERT_GE(c.size(), first + n);
      std::size_t brightest = 0;
      for (std::size_t j = 1; j < n; ++j)
        if (c[first + j].color.a > c[first + brightest].color.a) brightest = j;
      EXPECT_EQ(brightest, k) << "tier " << e << " t " << t;
      EXPECT_GT(c[first + k].color.a, 0.95f);
      if (k > 0) {
        EXPECT_LT(c[first + k - 1].color.a, c[first + k].color.a);  // fading behind the head
      }
      if (k + 1 < n) {
        EXPECT_FLOAT_EQ(c[first + k + 1].color.a, 0.35f);  // not yet reached
      }
    }
  }
}

TEST(Lights, WithoutGarlandEveryTierHasWiresAndNoLift) {
  const Decorated tr(lights_only());
  DrawList dl = new_draw_list();
  draw_lights(dl, tr.decor());
  std::size_t want_wires = 0, want_bulbs = 0;
  for (const Swag& s : tr.layout.swags) {
    want_wires += 2 * bulbs_for(s, 1);
    want_bulbs += bulbs_for(s, 1);
  }
  EXPECT_EQ(wires(dl), want_wires);
  const std::vector<DrawCmd> c = cores(dl);
  ASSERT_EQ(c.size(), want_bulbs);
  // The first bulb of each swag hangs on point 1 of its curve of 2 n segments.
  std::size_t b = 0;
  for (const Swag& s : tr.layout.swags) {
    const std::vector<Vec2> q = sag_curve(s, 2 * bulbs_for(s, 1), 0);
    EXPECT_EQ(c[b].v[0], q[1].x);
    EXPECT_EQ(c[b].v[1], q[1].y);
    b += bulbs_for(s, 1);
  }
}

TEST(Lights, AGarlandLiftsTheLightsOfItsTiersAndDropsTheirWires) {
  for (const auto& [garland, lift] : {std::pair{Garland::Ribbon, 11.0f}, {Garland::Tinsel, 12.0f}, {Garland::Pearls, 8.8f}}) {
    const float sc = 1.5f;
    const Decorated tr(lights_only(garland), 1, AREA, sc);
    DrawList dl = new_draw_list();
    draw_lights(dl, tr.decor());
    // Only the top tier, which never has a garland, keeps its wire.
    ASSERT_EQ(tr.layout.swags[0].tier, 0u);
    EXPECT_EQ(wires(dl), 2 * bulbs_for(tr.layout.swags[0], sc));
    const std::vector<DrawCmd> c = cores(dl, sc);
    std::size_t b = 0;
    for (const Swag& s : tr.layout.swags) {
      const std::vector<Vec2> q = sag_curve(s, 2 * bulbs_for(s, sc), 0);
      EXPECT_FLOAT_EQ(c[b].v[1], q[1].y - (s.tier == 0 ? 0 : lift * sc)) << static_cast<int>(garland);
      b += bulbs_for(s, sc);
    }
  }
}

TEST(Lights, BulbsPerSwagAndColours) {
  // One short and one long swag on tier 1, one on tier 2.
  Decorated tr(lights_only(Garland::None, Lights::Colorful));
  tr.layout.swags = {Swag{1, 100, 200, 110, 200, 2}, Swag{1, 110, 200, 400, 200, 60}, Swag{2, 100, 300, 150, 300, 10}};
  DrawList dl = new_draw_list();
  draw_lights(dl, tr.decor());
  const std::vector<DrawCmd> c = cores(dl);
  ASSERT_EQ(c.size(), 2u + 4u + 2u);
  // Red, green, blue, yellow by (swag + bulb) modulo 4.
  const Color colourful[] = {{1, 255, 90, 95}, {1, 91, 227, 125}, {1, 90, 168, 255}, {1, 255, 212, 90}};
  const std::size_t want[] = {0, 1, 1, 2, 3, 0, 2, 3};
  for (std::size_t i = 0; i < c.size(); ++i) EXPECT_EQ(with_alpha(c[i].color, 1), colourful[want[i]]) << i;
  // Each bulb: the glow, the core, the white highlight, all unturned.
  EXPECT_EQ(dl.cmds[2 * 2].sub, static_cast<std::uint8_t>(SpriteKind::SoftDisc));
  EXPECT_EQ(dl.cmds[2 * 2 + 2].color, with_alpha(WHITE, 0.8f));

  for (const Lights one : {Lights::Warm, Lights::Icy}) {
    Decorated plain(lights_only(Garland::None, one));
    DrawList d2 = new_draw_list();
    draw_lights(d2, plain.decor());
    for (const DrawCmd& k : cores(d2)) EXPECT_EQ(k.color, one == Lights::Warm ? WARM : (Color{1, 191, 233, 255}));
  }
  Decorated off(lights_only(Garland::None, Lights::Off));
  DrawList d3 = new_draw_list();
  draw_lights(d3, off.decor());
  EXPECT_TRUE(d3.cmds.empty());
}

TEST(Garland, PearlsOnAShortSwagAndBeadsAtTheJoints) {
  Decorated tr(lights_only(Garland::Pearls, Lights::Off));
  tr.layout.swags = {Swag{0, 0, 50, 40, 50, 8}, Swag{1, 100, 200, 104, 200, 1}, Swag{1, 104, 200, 200, 200, 20}};
  DrawList dl = new_draw_list();
  draw_garland(dl, tr.decor());
  // The short swag: 2 segments, one pearl (shadow, pearl, shine); the long one round(1.07 * 96 / 5)
  // = 21 segments, 20 pearls, every fourth red; then the tier's three joints.
  std::size_t pearls = 0, red = 0, beads = 0;
  for (const DrawCmd& c : dl.cmds) {
    if (c.tag != DrawTag::Ellipse) continue;
    pearls += c.v[2] == 2.2f && c.color.a == 1;
    red += c.v[2] == 2.2f && c.color == Color{1, 226, 61, 75};
    beads += c.v[2] == 2.8f;
  }
  EXPECT_EQ(pearls, 1u + 20u);
  EXPECT_EQ(red, 5u);  // k = 4, 8, 12, 16, 20
  EXPECT_EQ(beads, 3u);
  EXPECT_EQ(dl.cmds.size(), 3u * 21u + 2u * 3u);
  EXPECT_EQ(dl.cmds[0].color, (Color{0.35f, 10, 20, 14}));  // a swag's shadows come first
}

TEST(Garland, RibbonBandsAndBows) {
  Decorated tr(lights_only(Garland::Ribbon, Lights::Off));
  tr.layout.swags = {Swag{0, 0, 50, 40, 50, 8}, Swag{1, 100, 200, 150, 200, 10}, Swag{2, 90, 300, 160, 300, 15}};
  DrawList dl = new_draw_list();
  draw_garland(dl, tr.decor());
  // Per swag of tier 1 and below: four bands of 8 quads and 4 shine lines; then one bow (5
  // polygons) at each end of both tiers.
  EXPECT_EQ(dl.cmds.size(), 2u * (4u * 8u + 4u) + 4u * 5u);
  EXPECT_EQ(dl.cmds[0].color, (Color{0.3f, 10, 20, 14}));
  // The first bow hangs from the first joint, sized by its swag: c = 1.6 min(5, 0.1605 * 50).
  const DrawCmd& bow = dl.cmds[2 * 36];
  const float c = 1.6f * 5;
  EXPECT_EQ(dl.points[bow.first], (Vec2{100, 200 + 0.5f * c}));
}

TEST(Garland, TinselOnAVeryLargeTreeKeepsAbout180Strands) {
  TreeSpec spec = lights_only(Garland::Tinsel, Lights::Off);
  spec.h = 0.6f;
  const Rect huge{0, 0, 8000, 8000};
  const Decorated tr(spec, 1, huge, 1);
  DrawList dl = new_draw_list();
  draw_garland(dl, tr.decor(1));
  std::size_t strands = 0, sparkles = 0, swags = 0;
  for (const Swag& s : tr.layout.swags) swags += s.tier != 0;
  for (const DrawCmd& c : dl.cmds) {
    strands += c.tag == DrawTag::Line;
    sparkles += c.tag == DrawTag::Sprite && c.sub == static_cast<std::uint8_t>(SpriteKind::Sparkle);
  }
  EXPECT_LE(strands, 180u);
  EXPECT_GE(strands, 180u - swags);
  // The strands counted 12, 37, 62, ... sparkle.
  EXPECT_EQ(sparkles, (strands + 12) / 25);
}

TEST(Ornaments, HangAtTheirSpotsSwingAndStayPut) {
  TreeSpec spec = lights_only(Garland::None, Lights::Off);
  spec.ornaments = Ornaments::Snowflakes;
  Decorated tr(spec);
  const float r = std::max(2.5f, 0.022f * 270);
  DrawList rest = new_draw_list();
  draw_ornaments(rest, tr.decor(1));
  ASSERT_EQ(rest.cmds.size(), tr.layout.ornament_spots.size());
  for (std::size_t o = 0; o < rest.cmds.size(); ++o) {
    EXPECT_EQ(rest.cmds[o].v[0], tr.layout.ornament_spots[o].x);
    EXPECT_FLOAT_EQ(rest.cmds[o].v[1], tr.layout.ornament_spots[o].y);
    EXPECT_EQ(rest.cmds[o].v[3], 2 * std::numbers::pi_v<float> * mix24(HASH_PHI * o, 0x48180ab7777ec1edULL));
  }
  // A later frame draws the same; a swing of 0.3 rad moves the first ornament left.
  DrawList later = new_draw_list();
  draw_ornaments(later, tr.decor(9.5));
  EXPECT_EQ(later.cmds, rest.cmds);
  tr.tree.ornament_angle = {0.3f};
  DrawList swung = new_draw_list();
  draw_ornaments(swung, tr.decor(1));
  EXPECT_NEAR(swung.cmds[0].v[0], rest.cmds[0].v[0] - 1.2f * r * std::sin(0.3f), 1e-3f);
  EXPECT_EQ(swung.cmds[1], rest.cmds[1]);  // the list is shorter: the others hang straight

  // Candy stripes are fixed per ornament too.
  spec.ornaments = Ornaments::Candy;
  const Decorated candy(spec);
  DrawList a = new_draw_list(), b = new_draw_list();
  draw_ornaments(a, candy.decor(0));
  draw_ornaments(b, candy.decor(30));
  EXPECT_EQ(a.cmds, b.cmds);
  EXPECT_EQ(a.points, b.points);
  EXPECT_EQ(a.cmds.size(), 4 * candy.layout.ornament_spots.size());
}

TEST(Ornaments, BaublesColoursAndTheNordicStraw) {
  TreeSpec spec = lights_only(Garland::None, Lights::Off);
  spec.ornaments = Ornaments::Baubles;
  for (const Needles needles : {Needles::Pine, Needles::Gold}) {
    spec.needles = needles;
    const Decorated tr(spec);
    DrawList dl = new_draw_list();
    draw_ornaments(dl, tr.decor());
    ASSERT_EQ(dl.cmds.size(), 4 * tr.layout.ornament_spots.size());
    EXPECT_EQ(dl.cmds[0].color, (Color{1, 226, 61, 75}));
    EXPECT_EQ(dl.cmds[4].color, needles == Needles::Gold ? (Color{1, 232, 238, 245}) : (Color{1, 246, 185, 59}));
    EXPECT_EQ(dl.cmds[8].color, (Color{1, 201, 214, 230}));
    EXPECT_EQ(dl.cmds[1].color, (Color{0.55f, 124, 34, 41}));  // the red's 0.55 shade
  }
  spec.style = TreeStyle::Nordic;
  spec.needles = Needles::Pine;
  const Decorated nordic(spec);
  DrawList dl = new_draw_list();
  draw_ornaments(dl, nordic.decor());
  ASSERT_EQ(dl.cmds.size(), 2 * nordic.layout.ornament_spots.size());
  // The diamond's top corner: r above the ornament's spot.
  EXPECT_EQ(dl.points[0].x, nordic.layout.ornament_spots[0].x);
  EXPECT_NEAR(dl.points[0].y, nordic.layout.ornament_spots[0].y - std::max(2.5f, 0.022f * 270), 1e-3f);
}

TEST(Topper, ShapesAndTheStorybookBow) {
  struct Case {
    TreeStyle style;
    Topper topper;
    Garland garland;
    std::size_t cmds;
  };
  const Case cases[] = {
      {TreeStyle::Nordic, Topper::Star, Garland::None, 1 + 8 + 1 + 1},  // octagon, spikes, centre, sparkle
      {TreeStyle::Fir, Topper::Star, Garland::None, 1 + 5 + 1},
      {TreeStyle::Fir, Topper::Snowflake, Garland::None, 1},
      {TreeStyle::Fir, Topper::Angel, Garland::None, 2 + 1 + 1 + 1},
      {TreeStyle::Fir, Topper::None, Garland::Ribbon, 0},
      {TreeStyle::Storybook, Topper::None, Garland::Ribbon, 5},
      {TreeStyle::Storybook, Topper::Angel, Garland::Ribbon, 5 + 5},
  };
  for (const Case& c : cases) {
    TreeSpec spec = lights_only(c.garland, Lights::Off);
    spec.style = c.style;
    spec.topper = c.topper;
    const Decorated tr(spec);
    DrawList dl = new_draw_list();
    draw_topper(dl, tr.decor());
    EXPECT_EQ(dl.cmds.size(), c.cmds) << static_cast<int>(c.style) << " " << static_cast<int>(c.topper);
  }
  // The star's top spike points straight up to S above the anchor.
  TreeSpec spec = lights_only(Garland::None, Lights::Off);
  spec.topper = Topper::Star;
  const Decorated tr(spec);
  DrawList dl = new_draw_list();
  draw_topper(dl, tr.decor());
  const float S = 0.055f * 270;
  const Vec2 tip = dl.points[dl.cmds[1].first + 1];
  EXPECT_NEAR(tip.x, (tr.tree.placement->rect.l + tr.tree.placement->rect.r) * 0.5f, 1e-3f);
  EXPECT_NEAR(tip.y, tr.tree.placement->rect.t + 0.9f * S - S, 1e-3f);
}

TEST(PopIn, DecorationsWaitForTheTreeAndTheTopperComesLast) {
  TreeSpec spec = test::shown_tree();
  spec.garland = Garland::Pearls;
  // e_a is 0 below progress 0.45 and e_b below 0.7.
  for (const auto& [progress, decor, topper] : {std::tuple{0.4f, false, false}, {0.6f, true, false}, {0.9f, true, true}}) {
    const Decorated tr(spec, progress);
    DrawList garland = new_draw_list(), top = new_draw_list();
    draw_decorations(garland, tr.decor());
    draw_topper(top, tr.decor());
    EXPECT_EQ(garland.cmds.size() > top.cmds.size(), decor) << progress;
    EXPECT_EQ(!top.cmds.empty(), topper) << progress;
  }
  // An ornament pops in about its hook: at e_a the hook's offset from the tier pivot scales by s,
  // the ornament's size by s e_a.
  spec.ornaments = Ornaments::Snowflakes;
  spec.lights = Lights::Off;
  spec.garland = Garland::None;
  const Decorated grown(spec, 1), growing(spec, 0.6f);
  DrawList a = new_draw_list(), b = new_draw_list();
  draw_ornaments(a, grown.decor());
  draw_ornaments(b, growing.decor());
  const TierGrowth& t = growing.growth.tiers[0];
  const float e = growing.growth.ease_decor;
  EXPECT_FLOAT_EQ(b.cmds[0].v[2], a.cmds[0].v[2] * t.s * e);
}

}  // namespace
}  // namespace korvel
