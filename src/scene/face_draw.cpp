/*
 * Paints a face and headwear over a ball that is already drawn. Positions, the lean and the tilt
 * are worked out once into a shared record, and each part then emits its shapes from it in a fixed
 * order, so that later parts cover earlier ones. Many sizes are the larger of a fraction of the
 * ball's radius and a multiple of the world's scale, which keeps features readable on small balls.
 * The lean and the bow shape come from figure_draw, which in turn calls in here once a ball's body
 * is down.
 */
#include "scene/face_draw.h"

#include <algorithm>
#include <cmath>

#include "core/pi.h"
#include "scene/figure_draw.h"
#include "sim/figures.h"
#include "sim/sim.h"

namespace korvel {

namespace {

constexpr Color COAL = rgba(28, 28, 34, 1);
constexpr Color OPEN_MOUTH = rgba(40, 26, 32, 1);
constexpr Color MOUSTACHE = rgba(72, 46, 30, 1);
constexpr Color SMILE = rgba(214, 36, 76, 1);
constexpr Color GOOGLY_RIM = rgba(36, 36, 40, 1);
constexpr Color SUNGLASSES = rgba(22, 22, 30, 1);
constexpr Color CHEEK_GLOW = rgba(255, 110, 140, 0.385f);
constexpr Color CHEEK = rgba(250, 120, 150, 0.315f);
constexpr Color CARROT = rgba(240, 126, 34, 1);
constexpr Color CARROT_SHADE = rgba(214, 98, 24, 1);
constexpr Color CARROT_RIDGE = rgba(170, 70, 20, 0.8f);
constexpr Color TOP_HAT = rgba(32, 32, 40, 1);
constexpr Color SUN_BRIM_SHADOW = rgba(190, 150, 90, 1);
constexpr Color SUN_BRIM = rgba(238, 208, 142, 1);
constexpr Color SUN_CROWN = rgba(226, 192, 122, 1);
constexpr Color CONE = rgba(246, 112, 30, 1);
constexpr Color CONE_BAND = rgba(250, 250, 250, 1);
constexpr Color CONE_FOOT = rgba(200, 80, 20, 1);
constexpr Color FLOWER_HEART = rgba(250, 204, 40, 1);
constexpr Color ELASTIC = rgba(60, 60, 60, 0.5f);
// The eyes stay shut this long from `blink_at`, s.
constexpr double BLINK_SECONDS = 0.14;


void circle(DrawList& dl, Vec2 c, float r, Color col) { emit_ellipse(dl, c.x, c.y, r, r, col); }
void line(DrawList& dl, Vec2 a, Vec2 b, float width, Color col) { emit_line(dl, a.x, a.y, b.x, b.y, width, col); }

// Hat parts are given in head radii through rot, so they follow the tilt; mouth, eyes and nose are
// placed from cx and nose_root in screen units and do not turn. With no tilt, rot(0, -1) is the
// top of the ball, (x, y - r).
struct Face {
  const World& w;
  DrawList& dl;
  float x, y, r, s;
  double t;
  float sway;
  bool startled;
  float cx;        // face centre x
  Vec2 nose_root;  // MX, MY
  float ca, sa;    // the hat's tilt
  float seed;      // the ball's seed as a float: the phase of the idle gaze

  // A point in head coordinates (head radii, v down), turned by the tilt.
  Vec2 rot(float u, float v) const { return {x + r * (u * ca - v * sa), y + r * (u * sa + v * ca)}; }

  void quad(float u1, float v1, float u2, float v2, Color c) const {
    const Vec2 pts[4] = {rot(u1, v1), rot(u2, v1), rot(u2, v2), rot(u1, v2)};
    emit_polygon(dl, pts, c);
  }

  // The upper half of an ellipse in head coordinates, from its right end over the top.
  void arc(float c, float rr, float q, Color col) const {
    // Steps of 15 degrees from 0 to 180; v grows downwards, so the sine is subtracted. With c =
    // -0.55 and q = 0.78 the middle point, i = 6, lies at v = -1.33. The edge from the last point
    // back to the first is the flat base.
    Vec2 pts[13];
    for (int i = 0; i < 13; ++i) {
      const float th = static_cast<float>(i) * 15 * PI / 180;
      pts[i] = rot(rr * std::cos(th), c - q * std::sin(th));
    }
    emit_polygon(dl, pts, col);
  }

  void flower(Vec2 f, float p, Color petals) const {
    // Petals stand 72 degrees apart at 1.05 p, close enough to overlap, and the heart goes on
    // afterwards to cover where they meet. f is already a screen point, so the flower itself does
    // not turn with the hat.
    for (int k = 0; k < 5; ++k) {
      const float phi = 0.3f + 2 * PI * static_cast<float>(k) / 5;
      circle(dl, f + 1.05f * p * Vec2{std::cos(phi), std::sin(phi)}, p, petals);
    }
    circle(dl, f, 0.7f * p, FLOWER_HEART);
    circle(dl, f - Vec2{0.2f * p, 0.2f * p}, 0.25f * p, with_alpha(WHITE, 0.6f));
  }
};

void draw_mouth(const Face& f, const FigureDress& d) {
  const float r = f.r, s = f.s, cx = f.cx, y = f.y;
  if (f.startled) {
    emit_ellipse(f.dl, cx, y + 0.38f * r, 0.085f * r + 0.5f * s, 0.115f * r + 0.5f * s, OPEN_MOUTH);
  } else if (d.mouth == Mouth::Moustache) {
    // The moustache hangs from the nose, not the face centre, and so shifts further with the lean;
    // each half is three strokes that thin outwards.
    const float mx = f.nose_root.x, my = f.nose_root.y;
    for (float side : {-1.0f, 1.0f}) {
      line(f.dl, {mx, my + 0.13f * r}, {mx + side * 0.2f * r, my + 0.2f * r}, std::max(0.12f * r, 0.8f * s), MOUSTACHE);
      line(f.dl, {mx + side * 0.2f * r, my + 0.2f * r}, {mx + side * 0.36f * r, my + 0.1f * r}, std::max(0.09f * r, 0.8f * s), MOUSTACHE);
      line(f.dl, {mx + side * 0.36f * r, my + 0.1f * r}, {mx + side * 0.38f * r, my - 0.01f * r}, std::max(0.055f * r, 0.8f * s),
           MOUSTACHE);
    }
  } else if (d.mouth == Mouth::RedSmile) {
    // A parabola for q from -1 to 1: y grows downwards, so the corners at y + 0.27 r are higher
    // than the middle at y + 0.38 r.
    auto p = [&](float q) { return Vec2{cx + 0.27f * r * q, y + 0.27f * r + 0.11f * r * (1 - q * q)}; };
    const float base = std::max(0.09f * r, 1.5f * s);
    // Each stroke's width follows the middle of its span: the two central ones (|q| = 1/6) get
    // 0.925 of base, the outermost (5/6) 0.625.
    for (int i = 0; i < 6; ++i) {
      const float q0 = static_cast<float>(i) / 3 - 1, q1 = static_cast<float>(i + 1) / 3 - 1;
      line(f.dl, p(q0), p(q1), (1 - 0.45f * std::fabs((q0 + q1) / 2)) * base, SMILE);
    }
  } else {
    for (float k : {-0.3f, -0.15f, 0.0f, 0.15f, 0.3f}) {
      const float q = k / 0.3f;
      circle(f.dl, {cx + k * r, y + 0.27f * r + 0.1f * r * (1 - q * q)}, std::max(0.045f * r, s), COAL);
    }
  }
}

void draw_eye(const Face& f, const FigureDress& d, Vec2 e, float side) {
  const float r = f.r, s = f.s;
  // Shut from blink_at up to but not including blink_at + BLINK_SECONDS. A closed eye returns
  // early, so it has no lashes.
  const bool closed = !f.startled && d.eyes != Eyes::Sunglasses && d.blink_at <= f.t && f.t < d.blink_at + BLINK_SECONDS;
  if (closed) {
    line(f.dl, {e.x - 0.1f * r, e.y}, {e.x + 0.1f * r, e.y + 0.01f * r}, std::max(0.05f * r, 0.8f * s), COAL);
    return;
  }
  Vec2 gaze;
  if (f.w.cursor.present == 1) {
    const Vec2 to{f.w.cursor.x - e.x, f.w.cursor.y - e.y};
    // The floor of 1 avoids a division by zero with the cursor right on the eye, and lets the gaze
    // shrink smoothly to nothing within the last unit.
    const float len = std::max(std::sqrt(to.x * to.x + to.y * to.y), 1.0f);
    gaze = {to.x / len, to.y / len};
  } else {
    // Idle: down and slowly from side to side, each ball in its own phase.
    gaze = {0.5f * static_cast<float>(std::sin(0.7 * f.t + f.seed)), 0.6f};
  }
  // The drawn radius of the eye, from which the lashes start; it stays 0 for sunglasses, which
  // have none.
  float outer = 0;
  if (d.eyes == Eyes::Sunglasses) {
    emit_ellipse(f.dl, e.x, e.y, 0.25f * r, 0.16f * r, SUNGLASSES);
    line(f.dl, {e.x - 0.12f * r, e.y - 0.05f * r}, {e.x - 0.03f * r, e.y - 0.1f * r}, std::max(0.035f * r, 0.8f * s),
         with_alpha(WHITE, 0.7f));
    // The bridge is drawn once, with the left eye. The arm after it ends at a point fixed to the
    // ball, not the face, so it lengthens or shortens as the face slides.
    if (side < 0) line(f.dl, {e.x + 0.2f * r, e.y - 0.04f * r}, {e.x + 0.46f * r, e.y - 0.04f * r}, std::max(0.05f * r, 0.8f * s), SUNGLASSES);
    line(f.dl, {e.x + 0.22f * side * r, e.y - 0.06f * r}, {f.x + 0.82f * side * r, e.y - 0.08f * r}, std::max(0.04f * r, 0.8f * s),
         SUNGLASSES);
  } else if (d.eyes == Eyes::Googly) {
    const float white = (side < 0 ? std::max(0.2f * r, 2.6f * s) : std::max(0.24f * r, 3.1f * s)) * (f.startled ? 1.3f : 1.0f);
    const float rim = std::max(0.06f * r, 1.1f * s);
    const float pupil = std::max(0.46f * white, 1.3f * s);
    circle(f.dl, e, white + rim, GOOGLY_RIM);
    circle(f.dl, e, white, WHITE);
    // gaze is at most 1 long, so the pupil's far edge reaches 0.9 white + 0.1 pupil at most and
    // stays within the white.
    circle(f.dl, e + 0.9f * (white - pupil) * gaze, pupil, COAL);
    outer = white + rim;
  } else {
    const float rho = std::max(0.1f * r, 1.7f * s);
    const Vec2 p = e + 0.03f * r * gaze;
    circle(f.dl, p, rho, COAL);
    circle(f.dl, p - Vec2{0.3f * rho, 0.35f * rho}, 0.3f * rho, with_alpha(WHITE, 0.85f));
    outer = rho;
  }
  if (d.style != 0 && d.eyes != Eyes::Sunglasses) {
    const float len = std::max(0.15f * r, 2.8f * s);
    for (int k = 0; k < 3; ++k) {
      // The first lash leans 0.15 rad outwards from straight up and each next one 0.42 more; side
      // mirrors the fan. Tips are turned a further 0.25 rad, and roots start at 0.9 outer, so that
      // no gap shows at the eye's edge.
      const float a0 = -PI / 2 + side * (0.15f + 0.42f * static_cast<float>(k));
      const float a1 = a0 + 0.25f * side;
      line(f.dl, e + 0.9f * outer * Vec2{std::cos(a0), std::sin(a0)},
           e + (len + outer) * Vec2{std::cos(a1), std::sin(a1)} - Vec2{0, 0.02f * r}, std::max(0.045f * r, 1.15f * s), COAL);
    }
  }
  if (f.startled) {
    line(f.dl, {e.x - 0.1f * r, e.y - 0.33f * r + 0.02f * side * r}, {e.x + 0.1f * r, e.y - 0.33f * r - 0.02f * side * r},
         std::max(0.045f * r, 0.8f * s), COAL);
  }
}

void draw_nose(const Face& f, const FigureDress& d) {
  const float r = f.r, s = f.s, mx = f.nose_root.x, my = f.nose_root.y;
  // The negated test sends zero, negatives and NaN alike to the round coal nose.
  if (!(d.nose > 0)) {
    circle(f.dl, f.nose_root, std::max(0.07f * r, 1.2f * s), COAL);
    return;
  }
  const float n = f.sway < 0 ? -1.0f : 1.0f;
  const float len = std::max(d.nose * r, 5 * s);
  const float b = std::max(0.085f * r, 1.4f * s);
  const Vec2 tip{mx + n * len, my + 0.02f * r};
  const Vec2 body[3] = {{mx, my - b}, tip, {mx, my + b}};
  emit_polygon(f.dl, body, CARROT);
  const Vec2 lower[3] = {{mx, my + 0.15f * b}, tip, {mx, my + b}};
  emit_polygon(f.dl, lower, CARROT_SHADE);
  // k1 is 1 - k0, the share of the carrot's half-height left at that point, so the ridges shrink
  // towards the tip.
  for (auto [k0, k1] : {std::pair{0.3f, 0.7f}, std::pair{0.55f, 0.45f}}) {
    line(f.dl, {mx + k0 * n * len, my - 0.6f * k1 * b}, {mx + k0 * n * len + 0.03f * n * r, my + 0.2f * k1 * b},
         std::max(0.025f * r, 0.8f * s), CARROT_RIDGE);
  }
}

void draw_hat(const Face& f, const FigureDress& d) {
  const float r = f.r, s = f.s;
  const Color hat = d.hat_color, accent = d.accent_color;
  switch (d.hat) {
    case Hat::TopHat: {
      f.quad(-0.58f, -1.88f, 0.58f, -0.88f, TOP_HAT);
      f.quad(-0.58f, -1.09f, 0.58f, -0.91f, hat);
      f.quad(-0.95f, -0.92f, 0.95f, -0.78f, TOP_HAT);
      const Vec2 a = f.rot(-0.4f, -1.65f);
      line(f.dl, a, a + Vec2{0, 0.45f * r}, std::max(0.05f * r, 0.8f * s), with_alpha(WHITE, 0.25f));
      break;
    }
    case Hat::Beanie: {
      f.arc(-0.55f, 0.97f, 0.78f, hat);
      const Color rib = with_alpha(BLACK, 0.12f);
      const float rw = std::max(0.05f * r, 0.8f * s);
      line(f.dl, f.rot(-0.45f, -0.62f), f.rot(-0.275f, -1.2f), rw, rib);
      line(f.dl, f.rot(0, -0.62f), f.rot(0, -1.2f), rw, rib);
      line(f.dl, f.rot(0.45f, -0.62f), f.rot(0.275f, -1.2f), rw, rib);
      // The cuff goes on after the ribs and hides their lower ends, which begin at v = -0.62,
      // inside its span of -0.68 to -0.42.
      f.quad(-1, -0.68f, 1, -0.42f, accent);
      const Vec2 pom = f.rot(0, -1.36f);
      circle(f.dl, pom, 0.24f * r, accent);
      emit_sprite(f.dl, SpriteKind::SoftDisc, pom.x - 0.07f * r, pom.y - 0.08f * r, 0.12f * r, 0, with_alpha(WHITE, 0.5f));
      break;
    }
    case Hat::Beret: {
      // Only the centre turns with the tilt; the ellipses themselves stay level.
      const Vec2 b = f.rot(0.2f, -0.86f);
      emit_ellipse(f.dl, b.x, b.y, 0.95f * r, 0.3f * r, hat);
      emit_ellipse(f.dl, b.x - 0.1f * r, b.y - 0.06f * r, 0.7f * r, 0.16f * r, with_alpha(WHITE, 0.12f));
      line(f.dl, b + Vec2{0.05f * r, -0.25f * r}, f.rot(0.25f, -1.15f) + Vec2{0, -0.04f * r}, std::max(0.07f * r, s), hat);
      break;
    }
    case Hat::SunHat: {
      const Vec2 brim = f.rot(0, -0.76f);
      emit_ellipse(f.dl, brim.x, brim.y + 0.03f * r, 1.36f * r, 0.24f * r, SUN_BRIM_SHADOW);
      emit_ellipse(f.dl, brim.x, brim.y, 1.32f * r, 0.21f * r, SUN_BRIM);
      f.arc(-0.8f, 0.7f, 0.62f, SUN_CROWN);
      f.quad(-0.7f, -0.99f, 0.7f, -0.81f, hat);
      const float p = std::max(0.15f * r, 2.2f * s);
      f.flower(f.rot(0.48f, -1), p, accent);
      f.flower(f.rot(0.12f, -1.05f), 0.72f * p, WHITE);
      break;
    }
    case Hat::BigBow: {
      const Vec2 c = f.rot(0.32f, -0.9f);
      draw_figure_bow(f.dl, c.x, c.y, std::max(0.62f * r, 7 * s), d.tilt - 0.25f, hat, s);
      break;
    }
    case Hat::Cone: {
      const Vec2 l = f.rot(-0.62f, -0.82f), rr = f.rot(0.62f, -0.82f), a = f.rot(0, -2.45f);
      const Vec2 cone[3] = {l, rr, a};
      emit_polygon(f.dl, cone, CONE);
      for (auto [f1, f2] : {std::pair{0.28f, 0.4f}, std::pair{0.58f, 0.68f}}) {
        // f1 and f2 are shares of the way from base to apex along both edges, so the band narrows
        // with the cone: at 0.28 its half-width is 0.62 * 0.72 = 0.446 r.
        const Vec2 band[4] = {l + f1 * (a - l), rr + f1 * (a - rr), rr + f2 * (a - rr), l + f2 * (a - l)};
        emit_polygon(f.dl, band, CONE_BAND);
      }
      f.quad(-0.82f, -0.88f, 0.82f, -0.72f, CONE_FOOT);
      break;
    }
    case Hat::PartyHat: {
      const Vec2 l = f.rot(-0.36f, -0.88f), rr = f.rot(0.36f, -0.88f), a = f.rot(0.18f, -1.95f);
      const Vec2 m{(l.x + rr.x) / 2, l.y};
      const Vec2 cone[3] = {l, rr, a};
      emit_polygon(f.dl, cone, hat);
      const float shift[3] = {-0.06f, 0, 0.06f};
      const float at[3] = {0.25f, 0.47f, 0.69f};
      for (int i = 0; i < 3; ++i) circle(f.dl, m + at[i] * (a - m) + Vec2{shift[i] * r, 0}, 0.06f * r, accent);
      circle(f.dl, a, 0.12f * r, accent);
      line(f.dl, l, f.rot(-0.45f, 0.62f), std::max(0.025f * r, 0.7f * s), ELASTIC);
      break;
    }
    case Hat::None:
      break;
  }
}

}  // namespace

void draw_face(const World& w, DrawList& dl, const Figure& fig, const FigureDress& d) {
  const float sway = figure_sway(w, fig);
  const float r = fig.r;
  // Filled by position, so the order here must match the fields of Face. The nose shifts by 0.15 r
  // at full sway against 0.1 r for the face, which makes the head seem to turn.
  Face f{w,
         dl,
         fig.x,
         fig.y,
         r,
         w.scale,
         w.time,
         sway,
         w.time < d.startled_until,
         fig.x + 0.1f * sway * r,
         {fig.x + 0.15f * sway * r, fig.y + 0.06f * r},
         std::cos(d.tilt),
         std::sin(d.tilt),
         static_cast<float>(fig.seed)};
  // The order is the layering: the nose covers the middle of a moustache, and the hat, last,
  // covers the head bow where they meet.
  draw_mouth(f, d);
  draw_eye(f, d, {f.cx - 0.33f * r, fig.y - 0.16f * r}, -1);
  draw_eye(f, d, {f.cx + 0.33f * r, fig.y - 0.16f * r}, 1);
  if (d.cheeks != 0) {
    const float q = std::max(0.19f * r, 2.6f * f.s);
    for (float side : {-1.0f, 1.0f}) {
      const float cx = f.cx + side * 0.5f * r, cy = fig.y + 0.16f * r;
      emit_sprite(dl, SpriteKind::SoftDisc, cx, cy, 1.5f * q, 0, CHEEK_GLOW);
      emit_ellipse(dl, cx, cy, 0.75f * q, 0.6f * q, CHEEK);
    }
  }
  draw_nose(f, d);
  if (d.head_bow != 0) {
    const Vec2 c = f.rot(-0.72f, -0.6f);
    draw_figure_bow(dl, c.x, c.y, std::max(0.36f * r, 4.5f * f.s), d.tilt + 0.5f, d.accent_color, f.s);
  }
  draw_hat(f, d);
}

}  // namespace korvel
