/*
 * Fills a layout tier by tier, taking each tier's frame and outline from the placement and then
 * adding its ornaments and its swags. An ornament slot tries hashed positions inside the tier's
 * band and keeps the one farthest from the ornaments already placed on that tier. Since each
 * choice depends on the spots before it, the order of tiers, slots and candidates is part of the
 * result. Swags use fixed shares of the tier's size and no hash.
 */
#include "tree/decor_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/hash.h"
#include "tree/tier_outline.h"

namespace korvel {
namespace {

constexpr int CANDIDATES = 12;
constexpr std::uint64_t CANDIDATE_STEP = 0x9aface638e513116ULL;
constexpr std::uint64_t SALT_X = 0x85655c7a4fa9d69eULL;
constexpr std::uint64_t SALT_Y = 0xc2b2ae3d27d4eb4fULL;

float distance(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  return std::sqrt(dx * dx + dy * dy);
}

// The distance from a point to the nearest ornament already on this tier.
float nearest(const std::vector<OrnamentSpot>& spots, std::size_t first_of_tier, float x, float y) {
  // An empty tier gives the largest float, so its first ornament passes every spacing test.
  float d = std::numeric_limits<float>::max();
  for (std::size_t i = first_of_tier; i < spots.size(); ++i) d = std::min(d, distance(spots[i].x, spots[i].y, x, y));
  return d;
}

}  // namespace

DecorLayout layout_decorations(const TreePlacement& placement, const TreeSpec& spec, float scale) {
  DecorLayout out;
  const std::size_t n = placement.ledges.size();
  const float tree_h = static_cast<float>(placement.rect.b) - static_cast<float>(placement.rect.t);
  // A tree of no height has nowhere to hang anything, and its tiers would divide by zero.
  if (n == 0 || !(tree_h > 0.0f)) return out;

  // The ornament radius, which also sets the spacing below; at scale 1 the 2.5 px floor holds for
  // trees under about 114 px.
  const float r = std::max(2.5f * scale, 0.022f * tree_h);
  const float clearance = 0.045f * tree_h * 1.5f + (spec.topper != Topper::None ? 0.055f * tree_h * 0.75f : 0.0f) + r;

  for (std::size_t e = 0; e < n; ++e) {
    const TierFrame f = tier_frame(placement, spec.style, spec.topper, e);
    const float span = f.ledge_bottom - f.apex;  // from the apex to the lower line
    if (!(span > 0.0f)) continue;                 // a tier squashed flat by rounding
    // The band of the ornaments, as shares of the span.
    const float g = (f.ledge_top - f.apex) / span - 0.03f;
    // Both ends are capped by g, so lo never exceeds hi: g = 0.57 gives 0.38 to 0.57, while g =
    // 0.3 shrinks the band to one line.
    const float hi = std::min(g, 0.78f);
    float lo = std::min(g, 0.38f);
    if (e == 0 && spec.style == TreeStyle::Storybook && spec.garland == Garland::Ribbon) {
      lo = std::min(hi, std::max(clearance / span, 0.38f));  // below the ribbon's bow
    }
    const float mid = (lo + hi) * 0.5f;
    const std::vector<Vec2> outline = tier_outline(placement, spec.style, spec.topper, e);
    const float hw = f.half_width;
    const std::size_t tier_start = out.ornament_spots.size();

    const std::size_t attempts = e + 2;
    for (std::size_t m = 0; m < attempts; ++m) {
      // Slot centres spread evenly over -0.8 to 0.8: two slots give -0.4 and 0.4.
      const float u0 = ((static_cast<float>(m) + 0.5f) / static_cast<float>(attempts) * 2.0f - 1.0f) * 0.8f;
      const std::uint64_t seed = (16 * static_cast<std::uint64_t>(e) + m) * HASH_PHI;
      bool found = false;
      float best_d = 0;
      float best_x = 0;
      float best_y = 0;
      for (int j = 0; j < CANDIDATES; ++j) {
        const std::uint64_t base = static_cast<std::uint64_t>(j) * CANDIDATE_STEP;
        const float ux = mix24(seed, base + SALT_X);
        const float uy = mix24(seed, base + SALT_Y);
        const float share = lo + uy * (hi - lo);
        // Multiplying by share narrows the spread toward the apex, as the tier itself narrows.
        const float x = ((ux - 0.5f) * 0.2f + u0) * share * hw + f.cx;
        const float y = f.apex + share * span;
        if (!point_in_outline(outline, {x, y})) continue;
        const float d = nearest(out.ornament_spots, tier_start, x, y);
        // The first candidate inside the outline must be taken even at distance 0, which the
        // strict comparison alone would refuse.
        if (!found || d > best_d) {
          found = true;
          best_d = d;
          best_x = x;
          best_y = y;
        }
        if (best_d >= 2.2f * r) break;
      }
      if (!found) {
        best_x = f.cx;
        best_y = f.apex + mid * span;
        best_d = nearest(out.ornament_spots, tier_start, best_x, best_y);
      }
      // Closer than two radii would overlap a neighbour, so the slot stays empty and a tier may
      // hold fewer than e + 2 ornaments.
      if (best_d >= 2.0f * r) out.ornament_spots.push_back({e, best_x, best_y});
    }

    // The swags of one tier join end to end into one line across 57.6 % of its width.
    const std::size_t swags = std::min<std::size_t>(e + 1, 3);
    const float y = f.apex + 0.64f * span;
    for (std::size_t k = 0; k < swags; ++k) {
      // Two swags run from -0.9 to 0 and from 0 to 0.9.
      const float t0 = (static_cast<float>(k) / static_cast<float>(swags) * 2.0f - 1.0f) * 0.9f;
      const float t1 = (static_cast<float>(k + 1) / static_cast<float>(swags) * 2.0f - 1.0f) * 0.9f;
      const float x0 = t0 * 0.64f * hw + f.cx;
      const float x1 = t1 * 0.64f * hw + f.cx;
      out.swags.push_back({e, x0, y, x1, y, 0.22f * distance(x0, y, x1, y)});
    }
  }
  return out;
}

}  // namespace korvel
