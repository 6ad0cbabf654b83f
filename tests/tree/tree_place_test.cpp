#include "tree/tree_place.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvel {
namespace {

constexpr Rect AREA{0, 0, 1920, 1040};

TreeSpec spec_of(TreePlace place, TreeStyle style = TreeStyle::Fir, float h = 0.26f) {
  return {.place = place, .h = h, .style = style};
}

TEST(PlaceTree, RightCornerOfAFullHdWorkArea) {
  const TreePlacement p = place_tree(spec_of({TreePlaceKind::Right, 0}), AREA, 1040);
  // H 270, W 194, margin 58.
  EXPECT_EQ(p.rect, (Rect{1668, 770, 1862, 1040}));
  EXPECT_EQ(p.trunk, (Rect{1754, 1013, 1777, 1040}));  // 27 tall, 23 wide, round(1753.5)
  ASSERT_EQ(p.ledges.size(), 5u);
  // Spacing (270 - 27) / 5 = 48.6 from the top at 770; ledges 14 thick.
  const std::int32_t lower[] = {819, 867, 916, 964, 1013};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(p.ledges[k], (Rect{1668, lower[k] - 14, 1862, lower[k]})) << k;
  }
  EXPECT_EQ(p.ledges.back().b, p.trunk.t);
}

TEST(PlaceTree, SidesAndFractions) {
  struct Case {
    TreePlace place;
    std::int32_t left;
  };
  const Case cases[] = {
      {{TreePlaceKind::Left, 0}, 58},
      {{TreePlaceKind::At, 0.0f}, 0},            // flush with the left edge, not past it
      {{TreePlaceKind::At, 1.0f}, 1920 - 194},   // flush with the right edge
      {{TreePlaceKind::At, 0.5f}, 863},          // round(-97 + 960)
  };
  for (const Case& c : cases) EXPECT_EQ(place_tree(spec_of(c.place), AREA, 1040).rect.l, c.left);
  // An area narrower than the tree: the left side wins.
  const TreePlacement narrow = place_tree(spec_of({TreePlaceKind::Right, 0}), Rect{100, 0, 150, 1040}, 1040);
  EXPECT_EQ(narrow.rect.l, 100);
  // An offset monitor: the tree is placed in its own coordinates.
  const TreePlacement offset = place_tree(spec_of({TreePlaceKind::Left, 0}), Rect{-1920, 200, 0, 1240}, 1240);
  EXPECT_EQ(offset.rect, (Rect{-1862, 970, -1668, 1240}));
}

TEST(PlaceTree, Styles) {
  const TreePlacement story = place_tree(spec_of({TreePlaceKind::Right, 0}, TreeStyle::Storybook), AREA, 1040);
  ASSERT_EQ(story.ledges.size(), 4u);
  EXPECT_EQ(story.trunk.b - story.trunk.t, 41);   // round(270 x 0.15 = 40.5)
  EXPECT_EQ(story.trunk.r - story.trunk.l, 50);   // round(194 x 0.26 = 50.44)
  EXPECT_EQ(story.ledges.back().b, story.trunk.t);
  const TreePlacement nordic = place_tree(spec_of({TreePlaceKind::Right, 0}, TreeStyle::Nordic), AREA, 1040);
  ASSERT_EQ(nordic.ledges.size(), 4u);
  EXPECT_EQ(nordic.trunk.b - nordic.trunk.t, 27);
}

TEST(PlaceTree, DegenerateInputsGiveEmptyRectangles) {
  const TreePlacement flat = place_tree(spec_of({TreePlaceKind::At, 0.5f}), Rect{0, 500, 1920, 500}, 500);
  EXPECT_EQ(flat.rect.t, flat.rect.b);
  EXPECT_EQ(flat.rect.l, flat.rect.r);
  EXPECT_EQ(flat.trunk.r - flat.trunk.l, 2);  // the trunk keeps its least width
  for (const Rect& r : flat.ledges) EXPECT_EQ(r.t, 500);
  // Extreme coordinates saturate instead of overflowing.
  constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
  const TreePlacement huge = place_tree(spec_of({TreePlaceKind::Right, 0}, TreeStyle::Fir, 0.6f), Rect{-big, -big, big, big}, big);
  EXPECT_LE(huge.rect.l, huge.rect.r);
  EXPECT_EQ(round_px(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(round_px(2.5f), 3);
  EXPECT_EQ(round_px(-2.5f), -3);
  EXPECT_EQ(round_px(1e20f), big);
}

}  // namespace
}  // namespace korvel
