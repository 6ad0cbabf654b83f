/*
 * Derives the shape of one tree tier in steps that build on each other: tier_frame takes the
 * measures, tier_box turns them into key points, and tier_outline joins the apex and base points
 * into a convex polygon that point_in_outline can test. Nothing is kept between calls, and y grows
 * downwards throughout.
 */
#include "tree/tier_outline.h"

#include <algorithm>
#include <cmath>

namespace korvel {

TierFrame tier_frame(const TreePlacement& placement, TreeStyle style, Topper topper, std::size_t tier) {
  TierFrame f;
  f.l = static_cast<float>(placement.rect.l);
  f.r = static_cast<float>(placement.rect.r);
  f.t = static_cast<float>(placement.rect.t);
  f.b = static_cast<float>(placement.rect.b);
  f.h = f.b - f.t;
  f.cx = (f.l + f.r) * 0.5f;
  f.ledge_top = static_cast<float>(placement.ledges[tier].t);
  f.ledge_bottom = static_cast<float>(placement.ledges[tier].b);
  if (tier > 0) {
    // 55 % of a tier spacing above the lower line of the tier above.
    const float above = static_cast<float>(placement.ledges[tier - 1].b);
    // The negative factor moves the apex up: with the line above at 100 and this tier's at 200,
    // the apex is at 100 - 55 = 45, so the tiers overlap.
    f.apex = above + (f.ledge_bottom - above) * -0.55f;
  } else {
    // Room for the topper.
    f.apex = topper == Topper::None ? f.t : f.t + f.h * 0.055f * 0.9f;
  }
  // Width share of the top tier. The rest is spread evenly, so the last of several tiers spans the
  // full rectangle: of five fir tiers, tier 2 gets 0.30 + 0.70 * 2 / 4 = 0.65.
  const float w0 = style == TreeStyle::Fir ? 0.30f : 0.36f;
  const std::size_t n = placement.ledges.size();
  // A single tier would divide by zero: it takes the top tier's share.
  const float share = n > 1 ? (1.0f - w0) * static_cast<float>(tier) / static_cast<float>(n - 1) : 0.0f;
  f.half_width = (w0 + share) * (f.r - f.l) * 0.5f;
  return f;
}

TierBox tier_box(const TreePlacement& placement, TreeStyle style, Topper topper, std::size_t tier) {
  const TierFrame f = tier_frame(placement, style, topper, tier);
  const float base_y = f.ledge_bottom + 0.35f * (f.ledge_bottom - f.ledge_top);
  const float th = base_y - f.apex;
  const float a = f.apex;
  const float hw = f.half_width;
  const float cx = f.cx;
  // Offsets count in half widths and tier heights from the apex: (0, 0) is the apex, (-1, 1) the
  // left base corner and (1, 1) the right.
  const auto at = [&](float dx, float dy) { return Vec2{cx + dx * hw, a + dy * th}; };
  TierBox box;
  box.p[0] = {cx, a};
  box.p[1] = {cx - hw, base_y};
  box.p[2] = {cx + hw, base_y};
  // The inner triangles lean left, so lighter layers over darker ones read as light from the
  // upper left.
  box.p[3] = at(-0.03f, 0.05f);
  box.p[4] = at(-0.91f, 0.9f);
  box.p[5] = at(0.85f, 0.9f);
  box.p[6] = at(-0.18f, 0.12f);
  box.p[7] = at(-0.76f, 0.72f);
  box.p[8] = at(0.23f, 0.72f);
  box.p[9] = at(-0.23f, 0.16f);
  box.p[10] = at(-0.51f, 0.58f);
  box.p[11] = at(0.05f, 0.58f);
  return box;
}

void tier_outline(const TreePlacement& placement, TreeStyle style, Topper topper, std::size_t tier,
                  std::vector<Vec2>& out) {
  const TierBox box = tier_box(placement, style, topper, tier);
  const Vec2 a = box.p[0];
  const Vec2 lb = box.p[1];
  const Vec2 rb = box.p[2];
  switch (style) {
    case TreeStyle::Nordic:
      out.assign({a, rb, lb});
      return;
    case TreeStyle::Fir: {
      // Each side bulges slightly outward.
      const auto bulge = [a](Vec2 d, float t) {
        // The extra share is larger across than down, which pushes the point off the straight
        // side: t = 0.28 gives 0.402 of d.x but 0.386 of d.y.
        return Vec2{a.x + d.x * t + 0.122f * d.x, a.y + d.y * t + 0.106f * d.y};
      };
      const Vec2 dr{rb.x - a.x, rb.y - a.y};
      const Vec2 dl{lb.x - a.x, lb.y - a.y};
      out.assign({a, bulge(dr, 0.28f), bulge(dr, 0.74f), rb, lb, bulge(dl, 0.74f), bulge(dl, 0.28f)});
      return;
    }
    case TreeStyle::Storybook:
      break;
  }
  // Takes in the scalloped hem painted below the base line.
  const float s = (rb.x - lb.x) / static_cast<float>(std::min<std::size_t>(tier + 4, 7));
  // For a top tier 100 wide, s is 25 and k is 14.5: the base widens by 2 on each side, and the
  // bottom edge lies 12.325 lower, drawn in by 12.5.
  const float k = 0.58f * s;
  out.assign({a,
              {rb.x + (k - 0.5f * s), rb.y},
              {rb.x - 0.5f * s, rb.y + 0.85f * k},
              {lb.x + 0.5f * s, lb.y + 0.85f * k},
              {lb.x - (k - 0.5f * s), lb.y}});
}

std::vector<Vec2> tier_outline(const TreePlacement& placement, TreeStyle style, Topper topper, std::size_t tier) {
  std::vector<Vec2> out;
  tier_outline(placement, style, topper, tier, out);
  return out;
}

bool point_in_outline(const std::vector<Vec2>& outline, Vec2 p) {
  int sign = 0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 a = outline[i];
    const Vec2 b = outline[(i + 1) % outline.size()];
    const float cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
    // NaN fails both comparisons below and would otherwise count as a negative side.
    if (std::isnan(cross)) return false;
    if (cross == 0.0f) continue;
    const int s = cross > 0.0f ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return sign != 0;
}

}  // namespace korvel
