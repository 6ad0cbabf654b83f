/*
 * Turns the World into one ordered list of drawing commands, later ones lying over earlier ones.
 * build_scene borrows the buffers kept in the World, refreshes the window index, sorts the
 * particles into back, middle and front lists in one walk, and then appends every layer in a fixed
 * order. Flakes hidden by windows are dropped during the sorting, whereas trees are drawn whole
 * and then cut with erase polygons. The buffers go back into the World at the end, so their memory
 * serves the next frame. draw_particles draws a single layer by walking the particle list
 * directly, without the index lists.
 */
#include "scene/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/pi.h"
#include "scene/figure_draw.h"
#include "scene/pile_draw.h"
#include "sim/point_in.h"
#include "sim/sim.h"
#include "tree/tree_draw.h"

namespace korvel {

namespace {

constexpr Color FAR_FLAKE = rgba(205, 220, 245, 1);
constexpr Color CLUMP_SHADOW = rgba(90, 105, 130, 0.22f);
constexpr Color DROP_BLUE = rgba(175, 210, 250, 0.85f);
constexpr Color FALLING_ICICLE = rgba(200, 226, 252, 0.7f);
constexpr Color ICICLE_BODY = rgba(196, 222, 250, 0.6f);
constexpr Color ICICLE_CORE = rgba(232, 244, 255, 0.45f);
constexpr Color ICICLE_ROOT = rgba(238, 246, 255, 0.85f);
constexpr Color ICICLE_DRIP = rgba(180, 214, 252, 0.8f);
constexpr Color HANDLE_BLUE = rgba(10, 122, 255, 1);
constexpr std::int32_t NO_GROUND_LINE = 2147483645;  // INT32_MAX - 2: every icicle is above it


// Depth splits flakes alone; every other kind goes to the middle whatever its depth. Both limits
// are strict, so a flake exactly on one is in the middle too.
Layer layer_of(const Particle& p) {
  if (p.kind != ParticleKind::Flake) return Layer::Middle;
  if (p.depth < BACK_LAYER_BELOW) return Layer::Back;
  if (p.depth > FRONT_LAYER_ABOVE) return Layer::Front;
  return Layer::Middle;  // also a NaN depth
}

// Tests the flake's centre against the surfaces, ignoring its radius. With a current index only
// the grid's candidates are tested; otherwise every surface is scanned.
bool behind_a_window(const World& world, const Particle& p) {
  bool in = false;
  // While the scene is built the index is current: only the surfaces near the flake are met.
  if (world.window_index.current) {
    // On a crowded desktop a point lies in many of them, and the first says enough.
    for (const std::uint32_t i : grid_items_at(world.window_index.surface_grid, p.x, p.y)) {
      // The grid only narrows the choice, so the exact rectangle still decides.
      if (point_in_rect_flat(world.surfaces[i].rect, p.x, p.y)) return true;
    }
    return false;
  }
  for (const Surface& sf : world.surfaces) in = in | point_in_rect_flat(sf.rect, p.x, p.y);
  return in;
}

// The streak uses the clamped radius r1 and its matching alpha a1; the sprites below use the raw
// radius and alpha.
void draw_flake(const World& world, DrawList& dl, const Particle& p, Layer layer) {
  const float s = world.scale;
  const float r = p.radius, a = p.alpha;
  const float r1 = std::max(0.8f, r);
  // Below 0.8 px the streak keeps its minimum width and fades instead: radius 0.4 with alpha 1
  // gives width 0.8 and alpha 0.5.
  const float a1 = r < 0.8f ? r * a / 0.8f : a;
  const float v = std::sqrt(p.vx * p.vx + p.vy * p.vy);
  // The streak starts at a speed of 120 and is full at 320, both times the scale; at 220 q is 0.5.
  // It runs from the flake back along its velocity, 0.035 time units long.
  const float q = clamp01((v - 120 * s) / (200 * s));
  if (q > 0) {
    emit_line(dl, p.x - 0.035f * p.vx, p.y - 0.035f * p.vy, p.x, p.y, r1 * (layer == Layer::Front ? 1.6f : 1.1f),
              with_alpha(WHITE, 0.4f * a1 * q));
  }
  switch (layer) {
    case Layer::Front:
      emit_sprite(dl, SpriteKind::SoftDisc, p.x, p.y, 1.6f * r, 0, with_alpha(WHITE, 0.9f * a));
      if (p.crystal) emit_sprite(dl, SpriteKind::Crystal, p.x, p.y, 1.15f * r, p.angle, with_alpha(WHITE, 0.3f * a));
      break;
    case Layer::Middle:
      if (p.crystal) {
        emit_sprite(dl, SpriteKind::Glow, p.x, p.y, 2.6f * r, 0, with_alpha(WHITE, 0.7f * a));
        emit_sprite(dl, SpriteKind::Crystal, p.x, p.y, 1.7f * r, p.angle, with_alpha(WHITE, 0.4f * a));
      } else {
        emit_sprite(dl, SpriteKind::Glow, p.x, p.y, std::max(2.8f * r, 3 * s), 0, with_alpha(WHITE, 0.82f * a));
      }
      break;
    case Layer::Back:
      // Small far flakes are dimmed as well as held at a minimum size: a radius of 0.4 * s
      // multiplies alpha by 0.55 + 0.225 = 0.775.
      emit_sprite(dl, SpriteKind::Glow, p.x, p.y, std::max(3.4f * r, 3.2f * s), 0,
                  with_alpha(FAR_FLAKE, a * (0.55f + 0.45f * std::min(r / (0.8f * s), 1.0f))));
      break;
  }
}

void draw_falling_icicle(const World& world, DrawList& dl, const Particle& p) {
  const float s = world.scale;
  const Vec2 c{p.x, p.y};
  const Vec2 u{std::cos(p.angle), std::sin(p.angle)};
  // n is u turned a quarter: u spans the width and n points from the tip to the root. At angle 0,
  // n is (0, -1), so with y growing downwards the root is on top and the tip hangs down.
  const Vec2 n{std::sin(p.angle), -std::cos(p.angle)};
  // Halves, because the triangle is built around its centre: p.radius serves as the full width of
  // the root and p.length as the full length.
  const float h = p.radius / 2, w = p.length / 2;
  const std::array<Vec2, 3> tri{{{c.x - h * u.x + w * n.x, c.y - h * u.y + w * n.y},
                                 {c.x + h * u.x + w * n.x, c.y + h * u.y + w * n.y},
                                 {c.x - w * n.x, c.y - w * n.y}}};
  push_polygon(dl, tri, FALLING_ICICLE);
  if (0.9f * s > MIN_DRAWN_SIZE) {
    emit_line(dl, c.x - 0.3f * h * u.x + (w - 1) * n.x, c.y - 0.3f * h * u.y + (w - 1) * n.y,
              c.x - 0.1f * h * u.x - 0.4f * w * n.x, c.y - 0.1f * h * u.y - 0.4f * w * n.y, 0.9f * s,
              with_alpha(WHITE, 0.8f));
  }
}

void draw_particle(const World& world, DrawList& dl, const Particle& p, Layer layer) {
  const float s = world.scale;
  const float r1 = std::max(0.8f, p.radius);
  // Tiny particles trade size for opacity as in draw_flake, but only Spray uses a1; Puff takes the
  // particle's own alpha.
  const float a1 = p.radius < 0.8f ? p.radius * p.alpha / 0.8f : p.alpha;
  switch (p.kind) {
    case ParticleKind::Flake:
      draw_flake(world, dl, p, layer);
      break;
    case ParticleKind::Clump:  // opaque whatever its alpha
      emit_sprite(dl, SpriteKind::Dot, p.x + 0.5f * s, p.y + 0.7f * s, 1.05f * r1, 0, CLUMP_SHADOW);
      emit_sprite(dl, SpriteKind::Dot, p.x, p.y, r1, 0, WHITE);
      break;
    case ParticleKind::Puff:
      // Full strength from a life of 0.4 upwards and proportionally weaker below: a life of 0.1
      // leaves a quarter of the alpha.
      emit_sprite(dl, SpriteKind::SoftDisc, p.x, p.y, 1.6f * r1, 0, with_alpha(WHITE, p.alpha * clamp01(p.life / 0.4f)));
      break;
    case ParticleKind::Spray:
      emit_sprite(dl, SpriteKind::SoftDisc, p.x, p.y, 1.8f * r1, 0, with_alpha(WHITE, a1 * clamp01(p.life / 1.5f)));
      break;
    case ParticleKind::Drop:
      // Body and highlight are skipped together, so a highlight never appears without its drop.
      if (0.9f * s > MIN_DRAWN_SIZE && 1.5f * s > MIN_DRAWN_SIZE) {
        emit_ellipse(dl, p.x, p.y, 0.9f * s, 1.5f * s, DROP_BLUE);
        emit_sprite(dl, SpriteKind::Dot, p.x - 0.3f * s, p.y - 0.5f * s, 0.45f * s, 0, with_alpha(WHITE, 0.9f));
      }
      break;
    case ParticleKind::FallingIcicle:
      draw_falling_icicle(world, dl, p);
      break;
  }
}

void draw_splats(const World& world, DrawList& dl) {
  for (const Splat& sp : world.splats) {
    const float p = sp.age / sp.life;
    // The size swells from 0.6 to 1 at half the life and shrinks back to 0.6 at its end.
    const float radius = (0.6f + 0.4f * std::sin(p * PI)) * sp.size;
    // Fades in over the first quarter of the life and out over the rest: p = 0.125 and p = 0.625
    // both give 0.5.
    const float alpha = clamp01(p < 0.25f ? 4 * p : 1 - (p - 0.25f) / 0.75f);
    emit_sprite(dl, SpriteKind::Sparkle, sp.x, sp.y, radius, 0.6f * p + sp.phase, with_alpha(WHITE, alpha));
  }
}

// A removed tree stays drawable while its progress is above 0, even with its spec switched off.
// The placement test must hold before tree_box or draw_tree dereferences the placement.
bool tree_drawable(const Tree& t) { return t.placement && !t.covered && t.progress > 0 && (t.removed || t.spec.on); }

// The box a tree may draw into, swaying tiers included.
Rect tree_box(const Tree& t) {
  // Requires a placement, which cut_out_windows ensures by calling tree_drawable first.
  const Rect& rc = t.placement->rect;
  float m = 0;
  for (float sway : t.tier_sway) m = std::max(m, std::fabs(sway));
  const std::int32_t hgt = rc.b - rc.t;
  // A tree 200 px high whose largest sway is 5 gets 20 + 5 = 25 px on each side, and 20 px above;
  // the bottom does not grow.
  const std::int32_t g = to_int<std::int32_t>(std::ceil(static_cast<float>(hgt) / 10 + m));
  return {rc.l - g, rc.t - hgt / 10, rc.r + g, rc.b};
}

// Ignores empty and inverted quads. cut_out_windows relies on this, since clipping a window to the
// trees' box can leave left beyond right or top beyond bottom.
void erase_quad(DrawList& dl, float l, float t, float r, float b) {
  if (!(l < r && t < b)) return;
  const std::array<Vec2, 4> q{{{l, t}, {r, t}, {r, b}, {l, b}}};
  push_erase_polygon(dl, q);
}

// Removes the parts of the trees that each window covers, with the window's rounded corners.
void cut_out_windows(const World& world, DrawList& dl) {
  // Window order plays no part here: every window cuts every drawable tree it overlaps. The
  // overlapping boxes are merged into u first, so each window is erased once however many trees it
  // meets.
  for (const WindowRect& win : world.windows) {
    const Rect& w = win.rect;
    std::optional<Rect> u;
    for (const Tree& t : world.trees) {
      if (!tree_drawable(t)) continue;
      const Rect b = tree_box(t);
      if (!(b.l < w.r && b.r > w.l && b.t < w.b && w.t < b.b)) continue;
      u = u ? Rect{std::min(u->l, b.l), std::min(u->t, b.t), std::max(u->r, b.r), std::max(u->b, b.b)} : b;
    }
    if (!u) continue;
    const float wl = static_cast<float>(w.l), wt = static_cast<float>(w.t);
    const float wr = static_cast<float>(w.r), wb = static_cast<float>(w.b);
    const float ul = static_cast<float>(u->l), ut = static_cast<float>(u->t);
    const float ur = static_cast<float>(u->r), ub = static_cast<float>(u->b);
    // Limited to half of each side, so that opposite corners of a small window do not overlap.
    const float k = std::min({world.corner_radius, (wr - wl) / 2, (wb - wt) / 2});
    if (!(k > 0)) {
      erase_quad(dl, std::max(wl, ul), std::max(wt, ut), std::min(wr, ur), std::min(wb, ub));
      continue;
    }
    // Two crossing quads cover all but the corners: a 100 by 60 window with k = 10 gives 100 by 40
    // and 80 by 60, leaving four 10 by 10 squares for the loop below.
    erase_quad(dl, std::max(wl, ul), std::max(wt + k, ut), std::min(wr, ur), std::min(wb - k, ub));
    erase_quad(dl, std::max(wl + k, ul), std::max(wt, ut), std::min(wr - k, ur), std::min(wb, ub));
    const std::array<Vec2, 4> centres{{{wl + k, wt + k}, {wr - k, wt + k}, {wr - k, wb - k}, {wl + k, wb - k}}};
    // Directions from each arc's centre out to its corner; the same point formulas thereby serve
    // all four corners by mirroring.
    const std::array<Vec2, 4> dirs{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
      const float cx = centres[i].x, cy = centres[i].y, dx = dirs[i].x, dy = dirs[i].y;
      const float bl = std::min(cx, cx + k * dx), br = std::max(cx, cx + k * dx);
      const float bt = std::min(cy, cy + k * dy), bb = std::max(cy, cy + k * dy);
      // Corners are not clipped to the trees' box, only skipped when they lie wholly outside it.
      if (!(bl < ur && br > ul && bt < ub && bb > ut)) continue;
      std::array<Vec2, 10> pts;
      // The outline starts one pixel inside the crossing quads, follows the arc in 15 degree steps
      // (pts[1] to pts[7]) and returns one pixel inside, so the corner overlaps the quads instead
      // of merely touching them.
      pts[0] = {cx + k * dx, cy - dy};
      pts[1] = {cx + k * dx, cy};
      for (int j = 1; j <= 5; ++j) {
        const float a = static_cast<float>(15 * j) * PI / 180;
        pts[static_cast<std::size_t>(j) + 1] = {cx + k * dx * std::cos(a), cy + k * dy * std::sin(a)};
      }
      pts[7] = {cx + k * dx * std::cos(PI / 2), cy + k * dy};
      pts[8] = {cx - dx, cy + k * dy};
      pts[9] = {cx - dx, cy - dy};
      push_erase_polygon(dl, pts);
    }
  }
}

// Walks the list from the front and stops at the icicle's own window, so windows behind it do not
// count. Either point being covered hides the whole icicle.
bool hidden_by_window_in_front(const World& world, std::uint64_t hwnd, float x, float y1, float y2) {
  for (const WindowRect& w : world.windows) {
    if (w.hwnd == hwnd) return false;
    if (point_in_rect(w.rect, x, y1) || point_in_rect(w.rect, x, y2)) return true;
  }
  return false;  // its window is not in the list: every window counted as in front
}

void draw_icicles(const World& world, DrawList& dl) {
  const float s = world.scale;
  std::int32_t ground = NO_GROUND_LINE;
  if (!world.ground_piles.empty()) {
    std::int32_t top = std::numeric_limits<std::int32_t>::min();
    for (const GroundPile& g : world.ground_piles) top = std::max(top, g.base);
    // Two pixels above the lowest ground line, that is the largest base: bases 1040 and 1080 give
    // 1078, and a window whose bottom is at 1078 or lower shows no icicles.
    ground = top - 2;
  }
  for (const auto& [hwnd, pile] : world.piles) {
    const float yb = static_cast<float>(pile.rect.b);
    if (pile.icicles.empty() || !(pile.rect.b < ground)) continue;
    for (const Icicle& ic : pile.icicles) {
      const float len = ic.length;
      if (!(len >= 0.8f)) continue;
      const float x = static_cast<float>(pile.rect.l) + ic.root_x;
      if (hidden_by_window_in_front(world, hwnd, x, yb + 1, yb + 0.6f * len)) continue;
      // A full length of 0 counts as fully grown, which avoids the division.
      const float grown = ic.full_length > 0 ? len / ic.full_length : 1.0f;
      // The root widens with growth from 0.4 to 1 of its width: an icicle of width 6, half grown,
      // gets a half width of 0.7 * 3 = 2.1.
      const float hw = (0.4f + 0.6f * std::min(grown, 1.0f)) * ic.width / 2;
      const Vec2 tip{x + grown * ic.bend, yb + len};
      const std::array<Vec2, 3> body{{{x - hw, yb - 0.5f}, {x + hw, yb - 0.5f}, tip}};
      push_polygon(dl, body, ICICLE_BODY);
      const std::array<Vec2, 3> core{{{x - 0.45f * hw, yb}, {x + 0.35f * hw, yb}, {tip.x, yb + 0.75f * len}}};
      push_polygon(dl, core, ICICLE_CORE);
      if (0.9f * s > MIN_DRAWN_SIZE) {
        emit_line(dl, x - 0.35f * hw, yb + 1, x - 0.1f * hw + 0.6f * (tip.x - x), yb + 0.62f * len, 0.9f * s,
                  with_alpha(WHITE, 0.8f));
      }
      emit_ellipse(dl, x, yb, 1.4f * hw, 0.6f * hw + 0.6f * s, ICICLE_ROOT);
      if (len > 6 * s && ic.drip_timer < 0.8f) {
        // Over the last 0.8 of the timer a drop swells and sinks at the tip: 0.2 left gives d =
        // 0.75. The length limit keeps short icicles from dripping.
        const float d = 1 - ic.drip_timer / 0.8f;
        emit_ellipse(dl, tip.x, tip.y + 0.8f * s * d, 0.3f + 0.8f * s * d, 0.3f + 1.1f * s * d, ICICLE_DRIP);
      }
    }
  }
}

// The frame and the two corner handles around the tree being edited.
void draw_edit_frame(const World& world, DrawList& dl) {
  if (!world.tree_edit_mode) return;
  const Tree* tree = nullptr;
  // Removed trees can still be in the list, so they are passed over; among the others the last one
  // wins.
  for (const Tree& t : world.trees)
    if (!t.removed) tree = &t;
  if (!tree || !tree->placement || !tree->spec.on || tree->covered) return;
  const float s = world.scale;
  const Rect& rc = tree->placement->rect;
  const float l = static_cast<float>(rc.l), t = static_cast<float>(rc.t);
  const float r = static_cast<float>(rc.r), b = static_cast<float>(rc.b);
  // The highlighted handle: 0 is top left, 1 top right, -1 none. A held tree decides it by itself,
  // and the cursor's position matters only when nothing is held.
  int active = -1;
  float w = 1.5f;
  if (world.held_tree.held_tree_item != -1) {
    // Holding the tree by something other than a handle thickens the frame instead of highlighting
    // a corner.
    if (world.held_tree.handle) active = world.held_tree.corner;
    else w = 2;
  } else if (world.cursor.present) {
    const float reach = 12 * s;
    // Top left is tested first, so it wins when a narrow tree puts both corners within reach.
    if (std::hypot(world.cursor.x - l, world.cursor.y - t) <= reach) active = 0;
    else if (std::hypot(world.cursor.x - r, world.cursor.y - t) <= reach) active = 1;
  }
  const std::array<Vec2, 5> corners{{{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}};
  // The wide dark pass goes round all four sides before the white one, so no dark edge covers a
  // white line at the corners.
  for (int pass = 0; pass < 2; ++pass) {
    const float width = pass == 0 ? 3.5f * s : w * s;
    const Color c = pass == 0 ? with_alpha(BLACK, 0.35f) : with_alpha(WHITE, 0.95f);
    for (std::size_t i = 0; i < 4; ++i) emit_line(dl, corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y, width, c);
  }
  for (int h = 0; h < 2; ++h) {
    const float x = h == 0 ? l : r;
    if (h == active) {
      emit_ellipse(dl, x, t, 9 * s, 9 * s, WHITE);
      emit_ellipse(dl, x, t, 7 * s, 7 * s, HANDLE_BLUE);
    } else {
      emit_ellipse(dl, x, t, 7 * s, 7 * s, HANDLE_BLUE);
      emit_ellipse(dl, x, t, 5.25f * s, 5.25f * s, WHITE);
    }
  }
}

// Front flakes and all other kinds of particle pass without the window test, which only back and
// middle flakes need.
bool drawn_in(const World& world, const Particle& p, Layer layer) {
  return !(p.kind == ParticleKind::Flake && layer != Layer::Front && behind_a_window(world, p));
}

// The indices of the particles each layer draws, in list order, into the first count[layer]
// entries of layers[layer]: one walk of the list sorts them, writing every index and keeping it
// by its count alone, so that neither the sorting nor a layer's drawing guesses at layers.
void sort_into_layers(const World& world, std::array<std::vector<std::uint32_t>, 3>& layers,
                      std::array<std::size_t, 3>& count) {
  const std::size_t n = world.particles.size();
  // Any one layer may receive all n particles, so each list needs n entries. The lists never
  // shrink, and entries past a layer's count are leftovers that must not be read.
  for (std::vector<std::uint32_t>& l : layers) {
    if (l.size() < n) l.resize(n);
  }
  count = {};
  for (std::size_t i = 0; i < n; ++i) {
    const Particle& p = world.particles[i];
    const Layer layer = layer_of(p);
    const std::size_t l = static_cast<std::size_t>(layer);
    // A rejected index stays in the slot until the next one of its layer overwrites it. count[l]
    // is at most i here, so the write stays inside the list.
    layers[l][count[l]] = static_cast<std::uint32_t>(i);
    count[l] += drawn_in(world, p, layer) ? 1 : 0;
  }
}

// The indices hold only while the particle list is unchanged since sort_into_layers.
void draw_layer(const World& world, DrawList& list, const std::vector<std::uint32_t>& indices, std::size_t count,
                Layer layer) {
  for (std::size_t k = 0; k < count; ++k) draw_particle(world, list, world.particles[indices[k]], layer);
}

}  // namespace

// Makes the same choice as sort_into_layers, in the same order, but does not refresh the window
// index; when that is not current, each flake tested scans all surfaces.
void draw_particles(const World& world, DrawList& list, Layer layer) {
  for (const Particle& p : world.particles) {
    if (layer_of(p) == layer && drawn_in(world, p, layer)) draw_particle(world, list, p, layer);
  }
}

// The returned reference is to the World's own list, which the next call clears and refills.
const DrawList& build_scene(World& world) {
  // Moved out so that the drawing functions can read the World as const while filling them; the
  // World's own members are not to be used until they are moved back below.
  DrawList list = std::move(world.draw_list);
  std::vector<float> scratch = std::move(world.scene_scratch);
  std::array<std::vector<std::uint32_t>, 3> layers = std::move(world.scene_layers);
  clear_draw_list(list);
  // Must come before the sorting and the piles, which look up surfaces and window ranks in the
  // index.
  refresh_window_index(world);
  const World& w = world;
  std::array<std::size_t, 3> count{};
  sort_into_layers(w, layers, count);
  auto draw_layer_of = [&](Layer l) {
    const std::size_t k = static_cast<std::size_t>(l);
    draw_layer(w, list, layers[k], count[k], l);
  };
  draw_layer_of(Layer::Back);
  draw_piles(w, list, scratch);
  draw_splats(w, list);
  for (const Tree& t : w.trees)
    if (tree_drawable(t)) draw_tree(list, *t.placement, t.spec, w.time, w.scale, t);
  // Follows the trees it cuts and precedes the icicles, middle particles and figures, which are
  // meant to stay whole over windows.
  cut_out_windows(w, list);
  draw_icicles(w, list);
  draw_layer_of(Layer::Middle);
  draw_figures(w, list);
  draw_edit_frame(w, list);
  draw_layer_of(Layer::Front);
  // Runs last, when the list is complete, so commands of every layer are considered.
  if (!world.paused.empty()) cull_commands(list, world.paused);
  world.scene_scratch = std::move(scratch);
  world.scene_layers = std::move(layers);
  world.draw_list = std::move(list);
  end_window_index(world);
  return world.draw_list;
}

}  // namespace korvel
