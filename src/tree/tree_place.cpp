/*
 * Turns a tree's settings, its work area and a ground line into whole-pixel rectangles. The height
 * comes first, as a share of the area's height, and the width, trunk and ledges derive from that
 * rounded value. The left edge is settled before the ledges and the trunk, which are both laid out
 * from it.
 */
#include "tree/tree_place.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel {
namespace {

// Integer sums of screen coordinates in 64 bits, saturated back to 32, so that extreme
// rectangles cannot overflow.
std::int32_t sat32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

float f32(std::int64_t v) { return static_cast<float>(v); }

}  // namespace

std::size_t tree_tier_count(TreeStyle style) { return style == TreeStyle::Fir ? 5 : 4; }

std::int32_t round_px(float v) { return to_int<std::int32_t>(std::round(static_cast<double>(v))); }

TreePlacement place_tree(const TreeSpec& spec, const Rect& area, std::int32_t base_y) {
  const std::int64_t area_w = std::int64_t{area.r} - area.l;
  const std::int64_t area_h = std::int64_t{area.b} - area.t;
  const std::int32_t h = round_px(f32(area_h) * spec.h);
  const std::int32_t w = round_px(0.72f * f32(h));
  const std::int32_t m = round_px(0.03f * f32(area_w));

  std::int64_t x0 = 0;
  switch (spec.place.kind) {
    case TreePlaceKind::Left:
      x0 = std::int64_t{area.l} + m;
      break;
    case TreePlaceKind::Right:
      x0 = std::int64_t{area.r} - (std::int64_t{w} + m);
      break;
    case TreePlaceKind::At:
      // `at` places the tree's middle, not its left edge: in an area 1920 wide from l = 0, at =
      // 0.5 with w = 374 gives 960 - 187 = 773.
      x0 = round_px(-0.5f * f32(w) + (f32(area_w) * spec.place.at + f32(area.l)));
      break;
  }
  // Never past the area's sides; when the tree is wider than the area the left side wins.
  const std::int32_t x = sat32(std::max<std::int64_t>(area.l, std::min<std::int64_t>(std::int64_t{area.r} - w, x0)));

  const bool storybook = spec.style == TreeStyle::Storybook;
  const std::size_t n = tree_tier_count(spec.style);
  const std::int32_t trunk_h = round_px(f32(h) * (storybook ? 0.15f : 0.10f));
  const std::int32_t ledge = round_px(f32(h) * 0.05f);
  const std::int32_t right = sat32(std::int64_t{x} + w);
  const std::int32_t top = sat32(std::int64_t{base_y} - h);

  TreePlacement p;
  const float spacing = f32(std::int64_t{h} - trunk_h) / f32(static_cast<std::int64_t>(n));
  p.ledges.reserve(n);
  for (std::size_t k = 1; k <= n; ++k) {
    // Each line is computed from the tree's top and rounded once, so rounding errors do not add
    // up. A fir with h = 520 and base_y = 1040 has a spacing of 93.6: the bottoms run 614, 707,
    // 801, 894, 988, the last being the trunk's top.
    const std::int32_t y = round_px(f32(static_cast<std::int64_t>(k)) * spacing + f32(std::int64_t{base_y} - h));
    p.ledges.push_back(Rect{x, sat32(std::int64_t{y} - ledge), right, y});
  }
  p.rect = Rect{x, top, right, base_y};

  // At least 2 wide, so rounding cannot thin the trunk away; at h = 0 it still has no height.
  const std::int32_t k = std::max(round_px(f32(w) * (storybook ? 0.26f : 0.12f)), 2);
  const std::int32_t tx = round_px(f32(x) + f32(w) * 0.5f - f32(k) * 0.5f);
  p.trunk = Rect{tx, sat32(std::int64_t{base_y} - trunk_h), sat32(std::int64_t{tx} + k), base_y};
  return p;
}

}  // namespace korvel
