/*
 * Draws the figures: balls stacked in groups, then the loose ones. Ground shadows have a pass of
 * their own before any ball, so none falls across a neighbour; each group then goes from back to
 * front: arms, balls from the bottom up, chest, scarf and face. The top ball's dress decides what
 * the whole stack wears. Variation between figures comes from hashing their seeds, so it holds
 * still from frame to frame. The lean and the bow are shared with the face code, which is called
 * from here.
 */
#include "scene/figure_draw.h"

#include <algorithm>
#include <cmath>

#include "core/hash.h"
#include "core/pi.h"
#include "scene/face_draw.h"
#include "sim/figures.h"
#include "sim/sim.h"

namespace korvel {

namespace {

constexpr Color GROUND_SHADOW = rgba(45, 65, 110, 0.2f);
constexpr Color CONTACT_SHADOW = rgba(70, 92, 140, 0.32f);
constexpr Color BALL_OUTLINE = rgba(118, 138, 172, 0.45f);
constexpr Color BALL_BODY = rgba(184, 204, 232, 1);
constexpr Color BALL_LIT = rgba(247, 250, 255, 1);
constexpr Color SPECKLE_SHADE = rgba(150, 172, 204, 0.55f);
constexpr Color TWIG = rgba(98, 66, 40, 1);
constexpr Color COAL_BUTTON = rgba(30, 30, 36, 1);
constexpr Color LIGHT_SHADOW = rgba(40, 50, 80, 0.25f);
constexpr Color MIDDLE_LIGHT = rgba(252, 250, 244, 1);

// A colour with every channel times f, truncated and capped at 255.
Color shade(Color c, float f, float alpha) {
  // The cap comes before the cast, since converting a float too large for a byte is undefined: 240
  // at f = 1.25 gives 300, capped to 255.
  auto ch = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(static_cast<float>(v) * f, 255.0f)); };
  return {alpha, ch(c.r), ch(c.g), ch(c.b)};
}

Color lighten(Color c, int add) {
  auto ch = [add](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(v + add, 255)); };
  return {1, ch(c.r), ch(c.g), ch(c.b)};
}

float tsin(double a) { return static_cast<float>(std::sin(a)); }

// The balls of one group that exist, bottom first. Groups hold at most three; a longer one
// still draws every ball it has room for.
struct Balls {
  const Figure* at[16]{};
  std::size_t n = 0;
};

void draw_arms(const World& w, DrawList& dl, const Figure& body, const Figure& head, float alert) {
  const float s = w.scale;
  const double t = w.time;
  const float bx = body.x, by = body.y, rb = body.r;
  const float facing = w.cursor.present == 1 && !(w.cursor.x > bx) ? -1.0f : 1.0f;
  for (float side : {-1.0f, 1.0f}) {
    const float wave = side == facing ? alert : 0.25f * alert;
    // The sine term runs from 0.1 to 1, so at wave = 1 the arm swings through 0.9 rad, above a
    // resting angle of 0.45 plus a fixed share per figure and side. The arm towards the cursor
    // takes the full alert, the other a quarter.
    const float theta =
        (0.45f * tsin(10 * t + side) + 0.55f) * wave + 0.45f + 0.25f * figure_hash(head, static_cast<std::int64_t>(side) + 5);
    auto dir = [side](float phi) { return Vec2{side * std::cos(phi), -std::sin(phi)}; };
    // The shoulder lies inside the ball, about 0.84 rb from its centre, and is covered because the
    // balls are drawn after the arms.
    const Vec2 p0{bx + 0.78f * side * rb, by - 0.3f * rb};
    const float len = std::max(1.05f * rb, 9 * s);
    const float thick = std::max(0.08f * rb, 1.4f * s);
    const Vec2 d = dir(theta);
    const Vec2 p1{p0.x + len * d.x, p0.y + len * d.y};
    emit_line(dl, p0.x, p0.y, p1.x, p1.y, thick, TWIG);
    const Vec2 q{p0.x + 0.62f * len * d.x, p0.y + 0.62f * len * d.y};
    const Vec2 d1 = dir(theta - 0.65f * side);
    emit_line(dl, q.x, q.y, q.x + 0.32f * len * d1.x, q.y + 0.32f * len * d1.y, 0.7f * thick, TWIG);
    const Vec2 d2 = dir(theta + 0.5f * side);
    emit_line(dl, p1.x, p1.y, p1.x + 0.2f * len * d2.x, p1.y + 0.2f * len * d2.y, 0.6f * thick, TWIG);
    const Vec2 d3 = dir(theta - 0.45f * side);
    emit_line(dl, p1.x, p1.y, p1.x + 0.2f * len * d3.x, p1.y + 0.2f * len * d3.y, 0.6f * thick, TWIG);
  }
}

void draw_chest(const World& w, DrawList& dl, const Balls& balls, const FigureDress& d) {
  const float s = w.scale;
  const Figure& head = *balls.at[balls.n - 1];
  // Needs at least two balls: with one, n - 2 would wrap round. draw_figures checks this before
  // the call.
  const Figure& body = *balls.at[balls.n - 2];
  const float bx = body.x, by = body.y, rb = body.r;
  const float g = 0.05f * figure_sway(w, head) * rb;
  switch (d.chest) {
    case Chest::Buttons: {
      for (float k : {-0.3f, 0.05f, 0.4f}) emit_ellipse(dl, bx + g, by + k * rb, std::max(0.075f * rb, 1.1f * s), std::max(0.075f * rb, 1.1f * s), COAL_BUTTON);
      if (balls.n >= 3) {
        const Figure& bottom = *balls.at[0];
        const float rad = std::max(0.07f * bottom.r, 1.1f * s);
        for (float k : {-0.35f, 0.05f}) emit_ellipse(dl, bottom.x + 0.5f * g, bottom.y + k * bottom.r, rad, rad, COAL_BUTTON);
      }
      break;
    }
    case Chest::Bow:
      draw_figure_bow(dl, bx + g, by - 0.52f * rb, std::max(0.3f * rb, 5 * s), 0, d.accent_color, s);
      break;
    case Chest::Lights: {
      // A seed of 7 gives h = 1: the first bulb takes colour 1, and the last, j = 8, comes round
      // to colour 1 again. The middle bulb ignores the palette.
      const std::uint64_t h = head.seed % 3;
      for (int j = 0; j < 9; ++j) {
        // q runs from -1 to 1 in quarters, and the parabola hangs the string 0.24 rb lower at its
        // middle bulb than at its ends.
        const float q = 0.25f * static_cast<float>(j) - 1;
        const float lx = bx + g + 0.56f * rb * q;
        const float ly = by - 0.66f * rb + 0.24f * rb * (1 - q * q);
        const float rho = std::max(0.07f * rb, 1.7f * s) * (j == 4 ? 1.35f : 1.0f);
        const Color c = j == 4 ? MIDDLE_LIGHT : DRESS_COLORS[(h + static_cast<std::uint64_t>(j)) % 8];
        emit_ellipse(dl, lx, ly + 0.4f * s, rho + 0.5f * s, rho + 0.5f * s, LIGHT_SHADOW);
        emit_ellipse(dl, lx, ly, rho, rho, c);
        emit_ellipse(dl, lx - 0.35f * rho, ly - 0.35f * rho, 0.35f * rho, 0.35f * rho, with_alpha(WHITE, 0.7f));
      }
      break;
    }
    case Chest::Nothing:
      break;
  }
}

void draw_scarf(const World& w, DrawList& dl, const Figure& head, const FigureDress& d) {
  const float s = w.scale;
  const float hx = head.x, hy = head.y, rh = head.r;
  const Color c = d.scarf_color;
  const Color dark = shade(c, 0.72f, 1);
  const Color light = lighten(c, 50);
  // Dividing by the scale keeps the swing in proportion at every size; the clamp holds the wind's
  // part to 0.3 rh either way, and the flutter adds at most 0.07 rh.
  const float dx = std::clamp(w.gust / s, -200.0f, 200.0f) * 0.0015f * rh +
                   0.07f * rh * tsin(6.0 * figure_hash(head, 4) + 3 * w.time);
  const Vec2 a{hx + 0.36f * rh, hy + 0.91f * rh};
  const Vec2 b{hx + 0.52f * rh + dx, hy + 1.81f * rh};
  const float wt = std::max(0.24f * rh, 2 * s);
  const float wc = std::max(0.3f * rh, 2.5f * s);
  auto along = [&](float f) { return Vec2{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}; };
  emit_line(dl, a.x, a.y, b.x, b.y, wt, dark);
  for (float f : {0.62f, 0.8f}) {
    const Vec2 q = along(f);
    emit_line(dl, q.x - 0.45f * wt, q.y, q.x + 0.45f * wt, q.y, std::max(0.06f * rh, 0.9f * s), light);
  }
  for (float k : {-0.3f, 0.0f, 0.3f}) {
    emit_line(dl, b.x + 0.8f * k * wt, b.y, b.x + k * wt, b.y + 0.4f * wt, std::max(0.04f * rh, 0.8f * s), dark);
  }
  emit_line(dl, hx - 0.8f * rh, hy + 0.86f * rh, hx + 0.8f * rh, hy + 0.86f * rh, wc, c);
  emit_line(dl, hx - 0.78f * rh, hy + 0.95f * rh, hx + 0.78f * rh, hy + 0.95f * rh, std::max(0.09f * rh, s), dark);
  if (d.style != 0) {
    const Color stripe = with_alpha(WHITE, 0.85f);
    const float sw = std::max(0.09f * rh, 1.1f * s);
    for (float k : {-0.55f, -0.2f, 0.15f, 0.5f}) {
      const float cx = hx + k * rh;
      emit_line(dl, cx, hy + 0.86f * rh - 0.42f * wc, cx + 0.04f * rh, hy + 0.86f * rh + 0.42f * wc, sw, stripe);
    }
    for (float f : {0.35f, 0.55f}) {
      const Vec2 q = along(f);
      emit_line(dl, q.x - 0.45f * wt, q.y, q.x + 0.45f * wt, q.y, sw, stripe);
    }
  }
}

bool in_any_group(const World& w, std::uint32_t id) { return group_of(w, id) != nullptr; }

}  // namespace

// The same seed and k give the same value on every call. Speckles use k from 0 to at most 53, the
// arms 4 and 6, the scarf 4 and the sway 9, so details that share a key vary together.
float figure_hash(const Figure& figure, std::int64_t k) { return hash01(figure.seed * HASH_PHI, k); }

// The result lies between -1 and 1. Peeking wins over the cursor; a cursor 150 * scale to the
// right gives 0.5, and from 300 * scale on the lean is full. Face and chest ask for it separately
// and still agree within a frame, as it depends on the world and the figure alone.
float figure_sway(const World& w, const Figure& f) {
  const float h = figure_hash(f, 9);
  const FigureGroup* g = group_of(w, f.id);
  if (g && g->state == GroupState::Peeking) return tsin(6.0 * h + 2.5 * w.time);
  if (w.cursor.present == 1) return std::clamp((w.cursor.x - f.x) / (300 * w.scale), -1.0f, 1.0f);
  return 0.3f * tsin(6.0 * h + 0.3 * w.time);
}

void draw_ball(DrawList& dl, float s, const Figure& f) {
  const float x = f.x, y = f.y, r = f.r;
  emit_ellipse(dl, x, y, r + 0.8f * s, r + 0.8f * s, BALL_OUTLINE);
  emit_ellipse(dl, x, y, r, r, BALL_BODY);
  emit_ellipse(dl, x - 0.07f * r, y - 0.09f * r, 0.9f * r, 0.9f * r, BALL_LIT);
  emit_sprite(dl, SpriteKind::SoftDisc, x - 0.3f * r, y - 0.34f * r, 0.5f * r, 0, with_alpha(WHITE, 0.85f));
  // Bigger balls get more speckles: r = 14 s gives 4 + 5 = 9, and from r = 45.5 s the count stays
  // at 18.
  const std::uint32_t n = std::min<std::uint32_t>(to_int<std::uint32_t>(std::floor(r / (3.5f * s) + 5)), 18);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int64_t k = 3 * static_cast<std::int64_t>(i);
    const float g0 = figure_hash(f, k), g1 = figure_hash(f, k + 1), g2 = figure_hash(f, k + 2);
    // The square root keeps the speckles from crowding at the centre. Adding roll to the angle
    // turns them with the ball, while the shading drawn before them stays put.
    const float d = std::sqrt(g0) * 0.8f * r;
    const float phi = 2 * PI * g1 + f.roll;
    const Color c = g2 >= 0.7f ? with_alpha(WHITE, 0.9f) : SPECKLE_SHADE;
    emit_sprite(dl, SpriteKind::Dot, x + d * std::cos(phi), y + d * std::sin(phi), (0.75f * g2 + 0.55f) * s, 0, c);
  }
}

void draw_figure_bow(DrawList& dl, float x, float y, float size, float angle, Color c, float line_base) {
  const float ca = std::cos(angle), sa = std::sin(angle);
  auto at = [&](float u, float v) { return Vec2{x + size * (u * ca - v * sa), y + size * (u * sa + v * ca)}; };
  const Color dark = shade(c, 0.68f, c.a);
  const Color light = shade(c, 1.25f, 0.8f);
  const bool shows = c.a > MIN_DRAWN_ALPHA;
  // Tails, loops and knot go on in this order, so the knot hides where the others meet.
  if (shows) {
    for (float m : {1.0f, -1.0f}) {
      const Vec2 tail[4] = {at(-0.08f * m, 0.05f), at(-0.42f * m, 0.78f), at(-0.2f * m, 0.86f), at(-0.02f * m, 0.12f)};
      emit_polygon(dl, tail, dark);
    }
  }
  for (float side : {-1.0f, 1.0f}) {
    if (shows) {
      const Vec2 loop[5] = {at(0, 0), at(0.55f * side, -0.62f), at(side, -0.42f), at(side, 0.36f), at(0.55f * side, 0.5f)};
      emit_polygon(dl, loop, c);
      const Vec2 fold[3] = {at(0.12f * side, 0), at(0.62f * side, -0.32f), at(0.62f * side, 0.22f)};
      emit_polygon(dl, fold, dark);
    }
    const Vec2 a = at(0.5f * side, -0.5f), b = at(0.88f * side, -0.36f);
    emit_line(dl, a.x, a.y, b.x, b.y, std::max(0.1f * size, 0.8f * line_base), light);
  }
  if (shows) {
    emit_ellipse(dl, x, y, 0.24f * size, 0.3f * size, dark);
    emit_ellipse(dl, x - 0.04f * size, y - 0.04f * size, 0.17f * size, 0.22f * size, c);
  }
}

void draw_figures(const World& w, DrawList& dl) {
  const float s = w.scale;
  for (const FigureGroup& g : w.figure_groups) {
    // Carried groups get no ground shadow; for the others the bottom ball sets its width and
    // base_y its height.
    if (g.visible != 1 || g.support_kind == SupportKind::Carried || g.members.empty()) continue;
    const Figure* f = find_figure(w, g.members.front());
    if (!f) continue;
    emit_ellipse(dl, f->x, g.base_y + 0.6f * s, 0.78f * f->r, 0.13f * f->r + s, GROUND_SHADOW);
  }
  for (const FigureGroup& g : w.figure_groups) {
    if (g.visible != 1) continue;
    Balls balls;
    for (std::uint32_t id : g.members) {
      const Figure* f = find_figure(w, id);
      // Members whose figure is not found are skipped, so the first n entries are never null.
      if (f && balls.n < std::size(balls.at)) balls.at[balls.n++] = f;
    }
    if (balls.n == 0) continue;
    const Figure& head = *balls.at[balls.n - 1];
    const FigureDress* dress = head.dress.get();
    if (balls.n >= 2 && dress && dress->arms == 1) draw_arms(w, dl, *balls.at[balls.n - 2], head, g.alert);
    for (std::size_t i = 0; i < balls.n; ++i) {
      draw_ball(dl, s, *balls.at[i]);
      if (i + 1 < balls.n) {
        const Figure& next = *balls.at[i + 1];
        // Drawn on the lower ball before the next one covers its upper part; its lower edge, 1.06
        // next.r + 0.8 s below the next ball's centre, is what shows.
        emit_ellipse(dl, next.x, next.y + 0.86f * next.r, 0.78f * next.r, 0.2f * next.r + 0.8f * s, CONTACT_SHADOW);
      }
    }
    if (balls.n >= 2 && dress) {
      draw_chest(w, dl, balls, *dress);
      if (dress->scarf == 1) draw_scarf(w, dl, head, *dress);
    }
    if (dress) draw_face(w, dl, head, *dress);
  }
  for (const Figure& f : w.figures) {
    // A member of a hidden group is skipped too, so it stays hidden rather than appearing as a
    // loose ball.
    if (f.state == FigureState::Grouped || in_any_group(w, f.id)) continue;
    draw_ball(dl, s, f);
    if (f.dress) draw_face(w, dl, f, *f.dress);
  }
}

}  // namespace korvel
