/*
 * Draws one tree from back to front: the trunk, the tiers from the lowest up, the pot of a
 * storybook tree, then the decorations. tree_growth first works out a size and a base line for
 * each tier from the tree's progress. Every part is then emitted at full size, and while the tree
 * grows the commands added since its mark are rescaled in place, so the shape code knows nothing
 * of the animation. With reduced motion nothing is rescaled, and the finished commands are faded
 * instead.
 */
#include "tree/tree_draw.h"

#include <algorithm>
#include <cmath>

#include "core/hash.h"
#include "tree/decor_layout.h"
#include "tree/tier_outline.h"
#include "tree/tree_decor.h"

namespace korvel {
namespace {

constexpr float MIN_SCALE = 0.001f;  // a shape scaled to this or less is dropped
constexpr std::uint64_t TOOTH_SALT = 0x52e2c3ac16d26f29ULL;

constexpr Color TRUNK{1, 107, 74, 46};
constexpr Color TRUNK_SHADE{1, 75, 52, 32};
constexpr Color FIR_SHADOW{0.3f, 4, 22, 13};
constexpr Color NORDIC_SHADOW{0.2f, 3, 16, 10};
// Runs from light to dark, and the fan spreads it from left to right. Other needle colours get the
// same run from NORDIC_SHADES, so the two tables must have the same length.
constexpr std::array<Color, 8> NORDIC_PINE{{{1, 78, 154, 120},
                                             {1, 60, 132, 102},
                                             {1, 46, 111, 85},
                                             {1, 36, 93, 71},
                                             {1, 28, 76, 59},
                                             {1, 23, 63, 49},
                                             {1, 18, 52, 42},
                                             {1, 15, 44, 35}}};
constexpr std::array<float, 8> NORDIC_SHADES{1, 0.85f, 0.72f, 0.6f, 0.5f, 0.42f, 0.36f, 0.3f};

Vec2 moved(Vec2 p, float ox, float oy) { return {p.x + ox, p.y + oy}; }

// Scales first and shifts afterwards. To keep a point q in place, the offset has to be q * (1 -
// s).
void transform(Vec2& p, float ox, float oy, float s) { p = {p.x * s + ox, p.y * s + oy}; }

// Keeps (cx, b) fixed, so the trunk or pot stays on the ground and grows with the lowest tier.
// With b = 400 and s = 0.5, a point at y = 300 moves to 350 while 400 stays.
void scale_about_ground(DrawList& dl, DrawMark mark, const TreeGrowth& g, std::size_t lowest, float cx, float b) {
  if (!g.animating) return;
  const float s = g.tiers[lowest].s;
  scale_commands(dl, mark.cmd, mark.point, cx * (1 - s), (1 - s) * b, s);
}

// Fir: a shadow, the body and three lighter layers leaning left.
void draw_fir_tier(DrawList& dl, const TreePlacement& pl, const TreeSpec& spec, std::size_t i, float sway) {
  const TierBox box = tier_box(pl, TreeStyle::Fir, spec.topper, i);
  const float th = box.p[1].y - box.p[0].y;
  // 4 teeth on the top tier, one more on each tier below, and 8 from the fifth on.
  const int teeth = static_cast<int>(std::min<std::size_t>(i + 1, 5)) + 3;
  const Color base = needle_color(spec.needles);
  // Four seeds per tier, one for each layer, so no two layers share a fringe. The shadow reuses
  // the body's seed because its teeth must match the shape that casts it.
  const std::uint64_t seed = 4 * static_cast<std::uint64_t>(i);
  // The box holds four triangles one after another, each as apex, left corner and right corner:
  // the outline at 0, then the inner layers at 3, 6 and 9.
  const std::span<const Vec2, 3> outer(box.p.data(), 3);
  tier_body(dl, outer, teeth, true, seed, sway, 0.08f * th, FIR_SHADOW);
  tier_body(dl, outer, teeth, true, seed, sway, 0, shade(base, 0.52f));
  tier_body(dl, std::span<const Vec2, 3>(box.p.data() + 3, 3), teeth, true, seed + 1, sway, 0, shade(base, 0.74f));
  tier_body(dl, std::span<const Vec2, 3>(box.p.data() + 6, 3), 3, false, seed + 2, sway, 0, shade(base, 0.95f));
  tier_body(dl, std::span<const Vec2, 3>(box.p.data() + 9, 3), 2, false, seed + 3, sway, 0, shade(base, 1.18f));
}

// Nordic: a fan of flat triangles over a zigzag hem, lit from the left.
void draw_nordic_tier(DrawList& dl, const TreePlacement& pl, const TreeSpec& spec, std::size_t i, float sway) {
  const TierBox box = tier_box(pl, TreeStyle::Nordic, spec.topper, i);
  const float tree_h = static_cast<float>(pl.rect.b) - static_cast<float>(pl.rect.t);
  const float cx = (static_cast<float>(pl.rect.l) + static_cast<float>(pl.rect.r)) * 0.5f;
  const Vec2 a = box.p[0], lb = box.p[1], rb = box.p[2];
  std::array<Color, 8> palette = NORDIC_PINE;
  if (spec.needles != Needles::Pine) {
    for (std::size_t k = 0; k < palette.size(); ++k) palette[k] = shade(needle_color(spec.needles), NORDIC_SHADES[k]);
  }
  // The limit of 12 gives at most 18 segments and thus 19 points, which fills q exactly; raising
  // it means enlarging the array. There are at least 6 segments, so the division by segments - 1
  // below is sound.
  const std::size_t m = std::min<std::size_t>(2 * i, 12);
  const std::size_t segments = m + 6;
  std::array<Vec2, 19> q{};
  for (std::size_t j = 0; j <= segments; ++j) {
    const float share = static_cast<float>(j) / static_cast<float>(segments);
    // Every second point is raised by 2 % of the tree's height to form the zigzag. The segment
    // count is even, so both corners stay down.
    q[j] = {lb.x + (rb.x - lb.x) * share, lb.y - (j % 2 == 1 ? 0.02f * tree_h : 0.0f)};
  }
  q[segments] = {rb.x, lb.y};
  const float drop = 0.025f * tree_h;
  // The whole shadow fan is emitted before the first lit triangle, or it would darken neighbours
  // already drawn.
  for (std::size_t j = 0; j < segments; ++j) {
    emit_triangle(dl, moved(a, sway, drop), moved(q[j], sway, drop), moved(q[j + 1], sway, drop), NORDIC_SHADOW);
  }
  const float inner_y = a.y + 0.55f * (lb.y - a.y);
  for (std::size_t j = 0; j < segments; ++j) {
    // Stretches the 8 colours over the fan. With 6 segments the indices are 0, 1, 3, 4, 6 and 7,
    // so the first and last colours are used whatever the count.
    const std::size_t c = static_cast<std::size_t>(
        std::lround(7.0f * static_cast<float>(j) / static_cast<float>(segments - 1)));
    const Vec2 qj = moved(q[j], sway, 0), qk = moved(q[j + 1], sway, 0);
    emit_triangle(dl, moved(a, sway, 0), qj, qk, palette[c]);
    // The apex of a second, lower triangle on the same hem piece, 55 % of the way down and pulled
    // close to the middle. The points in q carry no sway, so it is added at the end. The colour is
    // one step darker, except at the last, which has no darker one.
    const Vec2 inner{cx + 0.175f * ((q[j].x + q[j + 1].x) * 0.5f - cx) + sway, inner_y};
    emit_triangle(dl, inner, qj, qk, palette[std::min<std::size_t>(c, 6) + 1]);
  }
}

// Storybook: a round-sided body with three rows of scallops along its hem and one highlight.
void draw_storybook_tier(DrawList& dl, const TreePlacement& pl, const TreeSpec& spec, std::size_t i, float sway) {
  const TierBox box = tier_box(pl, TreeStyle::Storybook, spec.topper, i);
  const Color base = needle_color(spec.needles);
  const Vec2 a = moved(box.p[0], sway, 0), lb = moved(box.p[1], sway, 0), rb = moved(box.p[2], sway, 0);
  // 4 scallops on the top tier and 7 from the fourth tier on. The third row has two fewer, so it
  // never has less than 2.
  const std::size_t d = std::min<std::size_t>(i + 4, 7);
  const float s = (rb.x - lb.x) / static_cast<float>(d);
  // A radius of 0.58 steps is more than half the spacing, so neighbours in the bottom row overlap
  // and hide the straight hem. A base of 80 px with 4 scallops gives steps of 20 and a radius of
  // 11.6.
  const float k = 0.58f * s;
  const float w5 = 0.05f * (rb.x - lb.x);
  // The two side points are pushed out by 5 % of the base width, which makes the flanks bulge.
  const std::array<Vec2, 5> body{a, Vec2{(a.x + rb.x) * 0.5f + w5, (a.y + rb.y) * 0.5f}, rb, lb,
                                 Vec2{(a.x + lb.x) * 0.5f - w5, (a.y + lb.y) * 0.5f}};
  emit_polygon(dl, body, base);
  struct Row {
    std::size_t count;  // scallops
    float dx;           // first centre, in steps from the left corner
    float dy;           // rise above the base line, in k
    float r;            // horizontal radius, in k
    float shade;
  };
  // Each row starts half a step further in and has one scallop less, so its scallops sit over the
  // gaps of the row below. The rows get smaller, higher and lighter, and are drawn in that order
  // so that the upper ones overlap.
  const std::array<Row, 3> rows{{{d, 0.5f, 0, 1, 0.68f}, {d - 1, 1, 0.5f, 0.82f, 0.86f}, {d - 2, 1.5f, 0.95f, 0.62f, 1.06f}}};
  for (const Row& row : rows) {
    const float rx = row.r * k, ry = 0.85f * row.r * k;
    if (!(rx > MIN_DRAWN_SIZE && ry > MIN_DRAWN_SIZE)) continue;
    const Color c = shade(base, row.shade);
    for (std::size_t j = 0; j < row.count; ++j) {
      emit_ellipse(dl, lb.x + (static_cast<float>(j) + row.dx) * s, lb.y - row.dy * k, rx, ry, c);
    }
  }
  emit_ellipse(dl, lb.x + 1.5f * s - 0.15f * k, lb.y - 1.1f * k, 0.36f * k, 0.26f * k, shade(base, 1.26f));
}

// The storybook tree's flower pot, from the trunk rectangle: two halves of the body and the rim.
void draw_pot(DrawList& dl, const TreePlacement& pl) {
  const float tl = static_cast<float>(pl.trunk.l), tt = static_cast<float>(pl.trunk.t);
  const float tr = static_cast<float>(pl.trunk.r), tb = static_cast<float>(pl.trunk.b);
  const float w = tr - tl;
  const float mid = (tl + tr) * 0.5f;
  // The rim takes the top 22 % at full width. The body tapers below it: a 50 px trunk rectangle
  // gives a body 42 px wide at the rim and 32 px at the ground. Each part has a lighter left half
  // and a darker right half.
  const float y1 = tt + 0.22f * (tb - tt);
  const std::array<std::array<Vec2, 4>, 4> quads{{
      {{{mid - 0.42f * w, y1}, {mid, y1}, {mid, tb}, {mid - 0.32f * w, tb}}},
      {{{mid, y1}, {mid + 0.42f * w, y1}, {mid + 0.32f * w, tb}, {mid, tb}}},
      {{{tl, tt}, {mid, tt}, {mid, y1}, {tl, y1}}},
      {{{mid, tt}, {tr, tt}, {tr, y1}, {mid, y1}}},
  }};
  const std::array<Color, 4> colours{{{1, 200, 100, 59}, {1, 160, 80, 47}, {1, 219, 122, 76}, {1, 186, 104, 65}}};
  for (std::size_t k = 0; k < quads.size(); ++k) emit_polygon(dl, quads[k], colours[k]);
}

}  // namespace

void emit_triangle(DrawList& dl, Vec2 a, Vec2 b, Vec2 c, Color colour) {
  const std::array<Vec2, 3> pts{a, b, c};
  emit_polygon(dl, pts, colour);
}

// Goes from 0 at x = 0 to 1 at x = 1, but overshoots to about 1.1 near x = 0.58, so the sizes
// built from it can exceed 1 for a while. The input is not limited here; tree_growth clamps it
// first.
float ease_out_back(float x) {
  const float u = x - 1;
  return 1 + 2.70158f * u * u * u + 1.70158f * u * u;
}

// Factors above 1 lighten. The clamp comes before the cast, as converting a float outside the byte
// range is undefined: 230 * 1.18 is 271.4 and becomes 255. Alpha is kept.
Color shade(Color base, float f) {
  const auto ch = [f](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::round(static_cast<float>(c) * f), 0.0f, 255.0f));
  };
  return {base.a, ch(base.r), ch(base.g), ch(base.b)};
}

Color needle_color(Needles needles) {
  switch (needles) {
    case Needles::Pine:
      break;
    case Needles::Spruce:
      return {1, 79, 143, 168};
    case Needles::Frosted:
      return {1, 207, 230, 220};
    case Needles::Gold:
      return {1, 246, 185, 59};
  }
  return {1, 30, 158, 99};
}

float tier_sway_of(const Tree& tree, std::size_t tier) { return tier < MAX_TIERS ? tree.tier_sway[tier] : 0.0f; }

TreeGrowth tree_growth(const TreePlacement& placement, const TreeSpec& spec, const Tree& tree) {
  TreeGrowth g;
  const float p = tree.progress;
  const float cx = (static_cast<float>(placement.rect.l) + static_cast<float>(placement.rect.r)) * 0.5f;
  const std::size_t n = std::min(placement.ledges.size(), MAX_TIERS);
  g.animating = p < 1 && !tree.reduce_motion;
  for (std::size_t i = 0; i < n; ++i) {
    TierGrowth& t = g.tiers[i];
    t.px = cx + tier_sway_of(tree, i);
    // The y of the tier's base corners at full size. nb, where the base is to be drawn, starts out
    // equal to it, so a tree that is not animating has its tiers in place.
    t.by = tier_box(placement, spec.style, spec.topper, i).p[1].y;
    t.nb = t.by;
  }
  if (!g.animating) return g;
  // The decorations begin to appear at a progress of 0.45 and are full size at 0.8; the topper
  // follows from 0.7 to 1.
  g.ease_decor = ease_out_back(std::clamp((p - 0.45f) / 0.35f, 0.0f, 1.0f));
  g.ease_topper = ease_out_back(std::clamp((p - 0.7f) / 0.3f, 0.0f, 1.0f));
  // Each tier above starts a little later; each keeps its distance to the tier below, scaled by
  // its own size, so small lower tiers pull the upper ones down.
  const float bottom = static_cast<float>(placement.rect.b);
  float acc = bottom, prev = bottom;
  for (std::size_t i = n; i-- > 0;) {
    TierGrowth& t = g.tiers[i];
    // The lowest tier starts at once and is done at p = 0.57; each tier above starts about 0.086
    // later. With five tiers the top one grows from about 0.34 to 0.91, and six tiers finish
    // exactly at p = 1.
    t.s = ease_out_back(std::clamp((0.7f * p - 0.06f * static_cast<float>(n - 1 - i)) / 0.4f, 0.0f, 1.0f));
    // With the ground at 400 and bases at 380 and 300, sizes of 1 and 0.5 give 380 + (300 - 380) *
    // 0.5 = 340 for the upper tier. When all sizes are 1, acc returns each tier's own base.
    acc = acc + (t.by - prev) * t.s;
    t.nb = acc;
    prev = t.by;
  }
  return g;
}

// Works from the given positions to the ends of both lists, so it has to run before anything else
// is added that should keep its size.
void scale_commands(DrawList& dl, std::size_t first_cmd, std::size_t first_point, float ox, float oy, float s) {
  first_cmd = std::min(first_cmd, dl.cmds.size());
  first_point = std::min(first_point, dl.points.size());
  // A shape too small to see is removed, commands and points together, so that no command is left
  // referring to missing points. The negated test also catches NaN.
  if (!(s > MIN_SCALE)) {
    dl.cmds.resize(first_cmd);
    dl.points.resize(first_point);
    return;
  }
  // The points of all polygons in the range are moved here once, so the switch below must leave
  // polygons alone.
  for (std::size_t i = first_point; i < dl.points.size(); ++i) transform(dl.points[i], ox, oy, s);
  for (std::size_t i = first_cmd; i < dl.cmds.size(); ++i) {
    float* v = dl.cmds[i].v;
    // Positions are scaled and shifted, while sizes, radii and line widths are scaled only. A new
    // kind of command that a tree uses needs its own case, or it would stay behind at full size.
    switch (dl.cmds[i].tag) {
      case DrawTag::Sprite:
        v[0] = v[0] * s + ox;
        v[1] = v[1] * s + oy;
        v[2] *= s;
        break;
      case DrawTag::Line:
        v[0] = v[0] * s + ox;
        v[1] = v[1] * s + oy;
        v[2] = v[2] * s + ox;
        v[3] = v[3] * s + oy;
        v[4] *= s;
        break;
      case DrawTag::Ellipse:
        v[0] = v[0] * s + ox;
        v[1] = v[1] * s + oy;
        v[2] *= s;
        v[3] *= s;
        break;
      case DrawTag::FillRect:
        v[0] = v[0] * s + ox;
        v[1] = v[1] * s + oy;
        v[2] = v[2] * s + ox;
        v[3] = v[3] * s + oy;
        break;
      case DrawTag::Polygon:
      case DrawTag::ErasePolygon:  // through their points
      case DrawTag::Column:        // a tree draws no snow
      case DrawTag::Spans:
        break;
    }
  }
}

void pop_in(DrawList& dl, DrawMark mark, const TreeGrowth& growth, std::size_t tier, float ease, Vec2 anchor) {
  if (!growth.animating) return;
  const TierGrowth& t = growth.tiers[std::min(tier, MAX_TIERS - 1)];
  // Two steps in one: shrink about the anchor by ease, then apply the tier's own scaling about
  // (px, by) with its base moved to nb. With anchor x 120, px 100, t.s 0.5 and ease 0.5, ox is 80
  // and the factor 0.25, so the anchor lands on 110, just where the tier's scaling alone puts it.
  // An ease of 0 drops the shape.
  const float ox = (anchor.x * (1 - ease) - t.px) * t.s + t.px;
  const float oy = (anchor.y * (1 - ease) - t.by) * t.s + t.nb;
  scale_commands(dl, mark.cmd, mark.point, ox, oy, t.s * ease);
}

void draw_trunk(DrawList& dl, const TreePlacement& placement) {
  const Rect& tr = placement.trunk;
  // The trunk begins at the last ledge, that of the lowest tier, and since it is drawn first the
  // tiers cover its upper end.
  const float top = static_cast<float>(placement.ledges.empty() ? tr.t : placement.ledges.back().t);
  const float l = static_cast<float>(tr.l), r = static_cast<float>(tr.r), b = static_cast<float>(tr.b);
  if (!(r > l && b > top)) return;
  emit_fill_rect(dl, l, top, r, b, TRUNK);
  emit_fill_rect(dl, (l + r) * 0.5f, top, r, b, TRUNK_SHADE);
}

void tier_body(DrawList& dl, std::span<const Vec2, 3> points, int teeth, bool barbs, std::uint64_t seed, float ox,
               float oy, Color colour) {
  // Without teeth the spacing of the fringe would divide by zero.
  if (!(colour.a > MIN_DRAWN_ALPHA) || teeth < 1) return;
  const Vec2 a = points[0], lc = points[1], rc = points[2];
  const auto at = [ox, oy](float x, float y) { return Vec2{x + ox, y + oy}; };
  // The body, its base pulled 11 % toward the apex.
  const float y = a.y + 0.89f * (lc.y - a.y);
  const Vec2 body_l{a.x + 0.89f * (lc.x - a.x), y};
  const Vec2 body_r{a.x + 0.89f * (rc.x - a.x), y};
  emit_triangle(dl, at(a.x, a.y), at(body_r.x, body_r.y), at(body_l.x, body_l.y), colour);
  if (barbs) {
    constexpr std::array<std::array<float, 2>, 3> steps{{{0.28f, 0.37f}, {0.52f, 0.61f}, {0.74f, 0.83f}}};
    for (const Vec2 corner : {lc, rc}) {
      const Vec2 d{corner.x - a.x, corner.y - a.y};
      // How far a barb's tip reaches beyond its foot. It goes further sideways than down in
      // proportion to the edge, so the tip lands outside it: with an edge from (0, 0) to (100,
      // 100), the first barb starts at (28, 28), peaks at (40.2, 38.6) and returns at (37, 37).
      const Vec2 nb{0.122f * d.x, 0.106f * d.y};
      for (const auto& [f, g] : steps) {
        const Vec2 p{a.x + f * d.x, a.y + f * d.y};
        emit_triangle(dl, at(p.x, p.y), at(p.x + nb.x, p.y + nb.y), at(a.x + g * d.x, a.y + g * d.y), colour);
      }
    }
  }
  // The fringe: each tooth tip raised by up to 3 % of the tier height, the same every frame.
  const float w = rc.x - lc.x;
  const float k = static_cast<float>(teeth);
  // The x after a number of tooth widths from the left corner. With a width of 80 and 4 teeth, the
  // inner tips are at 20, 40 and 60, and the two corners are closed by half teeth of 10 px.
  const auto base_x = [&](float steps) { return lc.x + steps * w / k; };
  emit_triangle(dl, at(body_l.x, body_l.y), at(lc.x, lc.y), at(base_x(0.5f), y), colour);
  for (int j = 1; j < teeth; ++j) {
    const float fj = static_cast<float>(j);
    // Each seed has 16 keys, more than the 8 teeth used at most, so fringes do not repeat between
    // layers or tiers.
    const float u = mix24(HASH_PHI * (16 * seed + static_cast<std::uint64_t>(j)), TOOTH_SALT);
    emit_triangle(dl, at(base_x(fj - 0.5f), y), at(base_x(fj), lc.y - u * 0.03f * (lc.y - a.y)), at(base_x(fj + 0.5f), y),
             colour);
  }
  emit_triangle(dl, at(base_x(k - 0.5f), y), at(rc.x, rc.y), at(body_r.x, body_r.y), colour);
}

void draw_tree(DrawList& dl, const TreePlacement& placement, const TreeSpec& spec, double time, float scale,
               const Tree& tree) {
  // Also leaves at once if the progress is NaN.
  if (!(tree.progress > 0)) return;
  const std::size_t n = std::min(placement.ledges.size(), MAX_TIERS);
  const float cx = (static_cast<float>(placement.rect.l) + static_cast<float>(placement.rect.r)) * 0.5f;
  const float bottom = static_cast<float>(placement.rect.b);
  // A tree of no height draws nothing (its tiers would divide by zero).
  if (n == 0 || !(bottom - static_cast<float>(placement.rect.t) > 0)) return;
  const DecorLayout layout = layout_decorations(placement, spec, scale);
  const TreeGrowth g = tree_growth(placement, spec, tree);
  const DrawMark first = draw_mark(dl);

  if (spec.style != TreeStyle::Storybook) {
    const DrawMark trunk = draw_mark(dl);
    draw_trunk(dl, placement);
    scale_about_ground(dl, trunk, g, n - 1, cx, bottom);
  }
  // From the lowest tier up, so that each tier overlaps the one beneath it.
  for (std::size_t i = n; i-- > 0;) {
    const DrawMark tier = draw_mark(dl);
    const float sway = tier_sway_of(tree, i);
    switch (spec.style) {
      case TreeStyle::Fir:
        draw_fir_tier(dl, placement, spec, i, sway);
        break;
      case TreeStyle::Nordic:
        draw_nordic_tier(dl, placement, spec, i, sway);
        break;
      case TreeStyle::Storybook:
        draw_storybook_tier(dl, placement, spec, i, sway);
        break;
    }
    if (g.animating) {
      const TierGrowth& t = g.tiers[i];
      // Keeps the tier's centre line at px and moves its base from by to nb. This is the same
      // mapping that pop_in applies to the decorations, so the two must change together or
      // ornaments would slide off their tiers.
      scale_commands(dl, tier.cmd, tier.point, t.px - t.px * t.s, t.nb - t.by * t.s, t.s);
    }
  }
  // The pot comes after the tiers and so stands in front of the lowest one, unlike the trunk.
  if (spec.style == TreeStyle::Storybook) {
    const DrawMark pot = draw_mark(dl);
    draw_pot(dl, placement);
    scale_about_ground(dl, pot, g, n - 1, cx, bottom);
  }

  // TreeDecor refers to the layout and growth held here, so both must stay alive until the call
  // returns.
  draw_decorations(dl, TreeDecor{placement, spec, tree, layout, time, scale, g});

  // With reduced motion the tree fades in and out at full size.
  if (tree.progress < 1 && tree.reduce_motion) {
    // Starts from the tree's first command, so whatever was already in the list keeps its alpha.
    for (std::size_t i = first.cmd; i < dl.cmds.size(); ++i) dl.cmds[i].color.a *= tree.progress;
  }
}

}  // namespace korvel
