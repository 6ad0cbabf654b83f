/*
 * Checks the geometry of a tree's decorations: the hash values behind ornament positions, the
 * spots and swags laid out on each tier, and the tier outlines they must lie in. Most tests place
 * a tree with place_tree, pass that placement and the same spec on to the layout or outline
 * functions, and compare the result with exact or recomputed numbers. The tests share no state
 * beyond the constant screen area, so they can run in any order.
 */
#include "tree/decor_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/hash.h"
#include "tree/tier_outline.h"
#include "tree/tree_place.h"

namespace korvel {
namespace {

// With the default height of 0.26 this area gives a tree 270 px tall (0.26 * 1040 = 270.4) whose
// top is at y = 770. The literal 270 and 770 in the tests below depend on it.
constexpr Rect AREA{0, 0, 1920, 1040};

TreeSpec spec_of(TreeStyle style, Topper topper = Topper::Star, Garland garland = Garland::None) {
  return {.place = {}, .style = style, .garland = garland, .topper = topper};
}

TEST(Hashes, FixedValues) {
  // The finaliser is part of every stored look: a changed constant moves every decoration.
  EXPECT_EQ(mix24(0, 0), 0.0f);
  // With one argument zero, it makes no difference which of the two positions holds the other
  // value.
  EXPECT_EQ(mix24(HASH_PHI, 0), mix24(0, HASH_PHI));
  EXPECT_EQ(hash01(HASH_PHI, 0), mix24(HASH_PHI, 0));
  // Truncation would give 0 here, the key of small positive values.
  EXPECT_EQ(hash_key(-0.5), -1);
  EXPECT_EQ(hash_key(std::nan("")), 0);
  // Out-of-range input saturates. A plain cast of such a double to an integer is undefined in C++.
  EXPECT_EQ(hash_key(1e300), INT64_MAX);
  for (std::uint64_t k = 0; k < 1000; ++k) {
    // The upper bound is exclusive, so a result rounded up to 1.0f would fail.
    const float u = mix24(k * HASH_PHI, 0x85655c7a4fa9d69eULL);
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

// The ornaments of the reference fir, committed: the layout must come out the same in every run
// and every build.
TEST(LayoutDecorations, ReferenceFirIsStable) {
  const TreeSpec spec = spec_of(TreeStyle::Fir);
  const TreePlacement p = place_tree(spec, AREA, 1040);
  const DecorLayout l = layout_decorations(p, spec, 1.0f);
  // Each entry is tier, x, y. The tiers hold 2 + 3 + 4 + 5 + 6 = 20 spots, so on this tree every
  // attempt found room.
  const OrnamentSpot want[] = {
      {0, 1759.96021f, 801.812256f}, {0, 1772.69128f, 803.116089f}, {1, 1752.98279f, 831.021423f},
      {1, 1764.4447f, 843.644775f},  {1, 1782.8313f, 839.576355f},  {2, 1744.04065f, 877.80426f},
      {2, 1757.31665f, 883.690552f}, {2, 1771.59778f, 892.027527f}, {2, 1789.74133f, 896.208862f},
      {3, 1740.95593f, 922.755676f}, {3, 1754.02173f, 928.489197f}, {3, 1764.2262f, 939.564819f},
      {3, 1780.68494f, 930.584595f}, {3, 1797.01843f, 937.32605f},  {4, 1736.34021f, 974.091858f},
      {4, 1730.98633f, 993.284607f}, {4, 1758.77563f, 978.554199f}, {4, 1769.74988f, 988.361938f},
      {4, 1782.17712f, 977.279053f}, {4, 1805.76685f, 980.726501f},
  };
  // This has to stop the test on a mismatch, because the loop indexes both lists up to the size of
  // want.
  ASSERT_EQ(l.ornament_spots.size(), std::size(want));
  // The comparison is exact: nine significant digits are enough to identify one float.
  for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(l.ornament_spots[i], want[i]) << i;
  EXPECT_EQ(l.swags[0], (Swag{0, 1748.2384f, 806.171387f, 1781.7616f, 806.171387f, 7.37510252f}));
  // A second call with the same input must match, so the layout may not depend on state left by
  // the first.
  EXPECT_EQ(layout_decorations(p, spec, 1.0f), l);
}

TEST(LayoutDecorations, AttemptsSpacingAndSwags) {
  for (const TreeStyle style : {TreeStyle::Fir, TreeStyle::Nordic, TreeStyle::Storybook}) {
    for (const float scale : {0.5f, 1.0f, 2.0f, 4.0f}) {
      const TreeSpec spec = spec_of(style);
      const TreePlacement p = place_tree(spec, AREA, 1040);
      const DecorLayout l = layout_decorations(p, spec, scale);
      // The ornament radius is proportional to the scale but never below 0.022 of the tree's
      // height, 5.94 px. Scales 0.5, 1 and 2 give 1.25, 2.5 and 5 and so end at 5.94; only scale 4
      // exceeds it, with 10 px.
      const float r = std::max(2.5f * scale, 0.022f * 270.0f);
      std::vector<std::size_t> per_tier(p.ledges.size(), 0);
      for (std::size_t i = 0; i < l.ornament_spots.size(); ++i) {
        const OrnamentSpot& a = l.ornament_spots[i];
        ++per_tier[a.tier];
        // A spot outside its tier's outline is accepted only on the tree's centre line. That
        // comparison is exact, so the layout must arrive at the very same float.
        EXPECT_TRUE(point_in_outline(tier_outline(p, style, spec.topper, a.tier), {a.x, a.y}) ||
                    a.x == (p.rect.l + p.rect.r) * 0.5f);
        for (std::size_t j = i + 1; j < l.ornament_spots.size(); ++j) {
          const OrnamentSpot& b = l.ornament_spots[j];
          // Spacing is promised within a tier only; ornaments of neighbouring tiers may come
          // closer than 2 r.
          if (a.tier == b.tier) {
            EXPECT_GE(std::hypot(a.x - b.x, a.y - b.y), 2 * r);
          }
        }
      }
      for (std::size_t e = 0; e < per_tier.size(); ++e) {
        EXPECT_GE(per_tier[e], 1u);      // the first attempt on a tier always fits
        EXPECT_LE(per_tier[e], e + 2);   // tier E makes E + 2 attempts
      }
      std::vector<std::size_t> swags(p.ledges.size(), 0);
      for (const Swag& s : l.swags) ++swags[s.tier];
      // Tiers get 1, 2, 3, 3, 3 swags from the top down.
      for (std::size_t e = 0; e < swags.size(); ++e) EXPECT_EQ(swags[e], std::min<std::size_t>(e + 1, 3));
    }
  }
  // A larger scale means larger ornaments, so fewer fit.
  const TreeSpec fir = spec_of(TreeStyle::Fir);
  const TreePlacement p = place_tree(fir, AREA, 1040);
  // At scale 6 the radius is 15 px, so centres must be 30 px apart instead of 11.88 px.
  EXPECT_LT(layout_decorations(p, fir, 6.0f).ornament_spots.size(), layout_decorations(p, fir, 1.0f).ornament_spots.size());
}

TEST(LayoutDecorations, TooNarrowTierKeepsOneOrnament) {
  const TreeSpec fir = spec_of(TreeStyle::Fir);
  const TreePlacement p = place_tree(fir, AREA, 1040);
  // Two ornaments on one tier would need 150 px between their centres, on a tree 194 px wide at
  // its lowest tier.
  const DecorLayout l = layout_decorations(p, fir, 30.0f);  // r = 75 px
  ASSERT_FALSE(l.ornament_spots.empty());
  std::vector<std::size_t> per_tier(5, 0);
  for (const OrnamentSpot& s : l.ornament_spots) ++per_tier[s.tier];
  for (const std::size_t n : per_tier) EXPECT_EQ(n, 1u);
}

TEST(LayoutDecorations, StorybookRibbonBandStartsBelowTheBow) {
  const TreeSpec plain = spec_of(TreeStyle::Storybook);
  const TreeSpec ribbon = spec_of(TreeStyle::Storybook, Topper::Star, Garland::Ribbon);
  // One placement serves both specs, which differ only in their garland.
  const TreePlacement p = place_tree(plain, AREA, 1040);
  const TierFrame f = tier_frame(p, plain.style, plain.topper, 0);
  const float r = std::max(2.5f, 0.022f * 270.0f);
  // The room kept free below the apex, in pixels: 18.225 + 11.1375 + 5.94 = 35.30.
  const float c = 0.045f * 270.0f * 1.5f + 0.055f * 270.0f * 0.75f + r;
  const float hi = std::min((f.ledge_top - f.apex) / (f.ledge_bottom - f.apex) - 0.03f, 0.78f);
  // The band starts at c as a fraction of the tier's height, but at 0.38 or lower down, so c
  // decides only on tiers shorter than about 93 px. The cap at hi keeps the band from turning
  // upside down.
  const float lo = std::min(hi, std::max(c / (f.ledge_bottom - f.apex), 0.38f));
  const float top_of_band = f.apex + lo * (f.ledge_bottom - f.apex);
  for (const OrnamentSpot& s : layout_decorations(p, ribbon, 1.0f).ornament_spots) {
    if (s.tier == 0) {
      EXPECT_GE(s.y, top_of_band - 0.001f);
    }
  }
  // The bound above could hold by chance if the ribbon were ignored; the two layouts must really
  // differ.
  EXPECT_NE(layout_decorations(p, ribbon, 1.0f).ornament_spots, layout_decorations(p, plain, 1.0f).ornament_spots);
}

TEST(LayoutDecorations, NoLedgesOrNoHeightGiveNothing) {
  const TreeSpec fir = spec_of(TreeStyle::Fir);
  EXPECT_EQ(layout_decorations(TreePlacement{}, fir, 1.0f), DecorLayout{});
  // Top and bottom are both 500, so the area has no height.
  const TreePlacement flat = place_tree(fir, Rect{0, 500, 1920, 500}, 500);
  EXPECT_EQ(layout_decorations(flat, fir, 1.0f), DecorLayout{});
  // A tree a few pixels tall rounds some tiers flat; nothing comes out as NaN.
  const TreePlacement tiny = place_tree(fir, Rect{0, 0, 1920, 12}, 12);
  for (const OrnamentSpot& s : layout_decorations(tiny, fir, 1.0f).ornament_spots) {
    EXPECT_FALSE(std::isnan(s.x) || std::isnan(s.y));
  }
}

TEST(TierOutline, PointCountsOrientationAndApex) {
  const std::pair<TreeStyle, std::size_t> styles[] = {
      {TreeStyle::Fir, 7}, {TreeStyle::Nordic, 3}, {TreeStyle::Storybook, 5}};
  for (const auto& [style, points] : styles) {
    const TreePlacement p = place_tree(spec_of(style), AREA, 1040);
    for (std::size_t tier = 0; tier < p.ledges.size(); ++tier) {
      const std::vector<Vec2> o = tier_outline(p, style, Topper::Star, tier);
      ASSERT_EQ(o.size(), points);
      // Convex and clockwise on the screen (y down): every turn has a positive cross product.
      for (std::size_t i = 0; i < o.size(); ++i) {
        const Vec2 a = o[i], b = o[(i + 1) % o.size()], c = o[(i + 2) % o.size()];
        // Example with apex (0, 0), right (10, 10), left (-10, 10): 10 * 0 - 10 * (-20) = 200,
        // positive. The reversed order would give a negative value.
        EXPECT_GT((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x), 0.0f) << int(style) << " " << tier << " " << i;
      }
      const TierBox box = tier_box(p, style, Topper::Star, tier);
      EXPECT_EQ(o[0], box.p[0]);
      EXPECT_TRUE(point_in_outline(o, {box.p[0].x, (box.p[0].y + box.p[1].y) * 0.5f}));
      // This point is level with the tier's lower corners but 50 px left of the left one.
      EXPECT_FALSE(point_in_outline(o, {box.p[1].x - 50, box.p[1].y}));
    }
  }
  const TreePlacement p = place_tree(spec_of(TreeStyle::Nordic), AREA, 1040);
  const std::vector<Vec2> tri = tier_outline(p, TreeStyle::Nordic, Topper::Star, 1);
  const TierBox box = tier_box(p, TreeStyle::Nordic, Topper::Star, 1);
  EXPECT_EQ(tri, (std::vector<Vec2>{box.p[0], box.p[2], box.p[1]}));  // apex, right, left
  // The top tier's apex is the tree's top without a topper, 4.95 % of its height lower with one.
  EXPECT_EQ(tier_box(p, TreeStyle::Nordic, Topper::None, 0).p[0].y, 770.0f);
  for (const Topper t : {Topper::Star, Topper::Snowflake, Topper::Angel}) {
    // The drop is 0.0495 * 270 = 13.365 px, so the apex lies at about 783.37 for each of these
    // toppers.
    EXPECT_NEAR(tier_box(p, TreeStyle::Nordic, t, 0).p[0].y, 770.0f + 0.0495f * 270.0f, 1e-3f);
  }
  // Widths: the top tier w0 of the tree's width (0.30 fir, 0.36 others), the lowest the full width.
  const TreePlacement fir = place_tree(spec_of(TreeStyle::Fir), AREA, 1040);
  const TierBox top = tier_box(fir, TreeStyle::Fir, Topper::Star, 0);
  const TierBox low = tier_box(fir, TreeStyle::Fir, Topper::Star, 4);
  EXPECT_NEAR(top.p[2].x - top.p[1].x, 0.30f * 194, 1e-3f);
  EXPECT_NEAR(low.p[2].x - low.p[1].x, 194.0f, 1e-3f);
}

TEST(TierOutline, DegenerateOutlineHoldsNothing) {
  // In an outline shrunk to one point every edge has zero length, so a test on the sign of cross
  // products alone would see 0 everywhere and accept any point as lying on an edge.
  const std::vector<Vec2> point(7, Vec2{10, 10});
  EXPECT_FALSE(point_in_outline(point, {10, 10}));
  EXPECT_FALSE(point_in_outline(point, {500, -3}));
  const std::vector<Vec2> tri{{0, 0}, {10, 10}, {-10, 10}};
  EXPECT_TRUE(point_in_outline(tri, {0, 5}));
  EXPECT_TRUE(point_in_outline(tri, {0, 10}));  // on an edge
  EXPECT_FALSE(point_in_outline(tri, {0, 11}));
  // Comparisons with NaN are false, so a test that only rejects points on the wrong side would let
  // this one in.
  EXPECT_FALSE(point_in_outline(tri, {std::nanf(""), 5}));
}

}  // namespace
}  // namespace korvel
