/*
 * Turns a tree's garland, lights, ornaments and topper into draw commands. Each piece follows the
 * same steps: take a mark, emit the shapes at full size with the tier's sway already added, then
 * hand the mark to pop_in, which rescales whatever was added since. A piece must therefore be
 * closed by pop_in before the next one takes its mark, or it would be scaled twice. The variation
 * between strands, bulbs and candies is hashed from their indices and not drawn from a running
 * generator, so it stays the same from frame to frame.
 */
#include "tree/tree_decor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/hash.h"
#include "core/pi.h"

namespace korvel {
namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;

// Salts of the decorations' hash values.
constexpr std::uint64_t SALT_U1 = 0x48180ab7777ec1edULL;
constexpr std::uint64_t SALT_U3 = 0x85655c7a4fa9d69eULL;
constexpr std::uint64_t SALT_U4 = 0xc2b2ae3d27d4eb4fULL;
constexpr std::uint64_t SALT_COLOUR = 0x0acab8f49f53ad3cULL;

constexpr std::size_t GARLAND_SEGMENTS = 8;  // the ribbon's and the tinsel band's curves
constexpr float TINSEL_STRANDS = 180;        // about this many strands on a whole tree

constexpr Color SHADOW_DARK{1, 10, 20, 14};
constexpr Color GOLD{1, 246, 185, 59};
constexpr Color RIBBON_DARK{1, 163, 44, 54};
constexpr Color RED{1, 226, 61, 75};
constexpr Color BOW_DARK{1, 170, 46, 56};
constexpr Color RIBBON_SHINE{1, 255, 179, 190};
constexpr Color TINSEL_BAND{1, 201, 150, 46};
constexpr std::array<Color, 5> TINSEL{{{1, 246, 200, 95}, {1, 232, 178, 58}, {1, 255, 224, 138}, {1, 217, 165, 50}, {1, 255, 240, 192}}};
constexpr Color PEARL{1, 244, 241, 234};
constexpr Color WIRE{1, 24, 32, 28};
constexpr Color WARM{1, 255, 196, 107};
constexpr Color ICY{1, 191, 233, 255};
constexpr std::array<Color, 4> COLORFUL{{{1, 255, 90, 95}, {1, 91, 227, 125}, {1, 90, 168, 255}, {1, 255, 212, 90}}};
constexpr Color STRAW_DARK{1, 215, 180, 106};
constexpr Color STRAW_LIGHT{1, 241, 214, 149};
constexpr Color SILVER{1, 232, 238, 245};
constexpr Color FROST_BLUE{1, 201, 214, 230};
constexpr Color CAP{1, 217, 178, 90};
constexpr Color NORDIC_STAR{1, 244, 226, 176};
constexpr Color WING{1, 221, 230, 240};
constexpr Color SKIN{1, 246, 215, 184};

float f32(std::size_t v) { return static_cast<float>(v); }


// The direction of an angle in degrees, clockwise on the screen from +x.
Vec2 dir(float degrees) {
  // Screen y grows downward, so 0 points right, 90 points down and -90 gives (0, -1), straight up.
  // The topper subtracts 90 from its angles for this reason.
  const float a = degrees * (PI / 180.0f);
  return {std::cos(a), std::sin(a)};
}

float swag_length(const Swag& s) {
  const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  return std::sqrt(dx * dx + dy * dy);
}

// The angles may be fewer than the swags; a swag without one hangs straight down.
float tilt_of(const Tree& tree, std::size_t swag) {
  return swag < tree.swag_angle.size() ? tree.swag_angle[swag] : 0.0f;
}

// The swag's curve of the tree, moved by its tier's sway.
std::vector<Vec2> swayed_curve(const TreeDecor& d, std::size_t i, std::size_t segments) {
  // The sway is added after the curve is built, because sag_curve works in the layout's unswayed
  // coordinates. The result has segments + 1 points.
  const Swag& s = d.layout.swags[i];
  std::vector<Vec2> q = sag_curve(s, segments, tilt_of(d.tree, i));
  const float sway = tier_sway_of(d.tree, s.tier);
  for (Vec2& p : q) p.x += sway;
  return q;
}

// The middle of the straight line between the ends, not the lowest point of the curve. It is the
// fixed point that a swag's garland and its lights both grow from, which keeps them together
// during the pop-in.
Vec2 swag_anchor(const TreeDecor& d, const Swag& s) {
  return {(s.x0 + s.x1) * 0.5f + tier_sway_of(d.tree, s.tier), (s.y0 + s.y1) * 0.5f};
}

// The joints where a tier's garland starts and ends and where its swags meet.
struct GarlandPoint {
  Vec2 p;             // with the tier's sway
  std::size_t swag;   // the swag it belongs to
};

// Lists the start of each swag outside tier 0, and the end of a swag only where its tier's run
// stops, so a joint shared by two swags appears once. Two swags on tier 1 and one on tier 2 give 3
// starts and 2 ends, 5 points. This relies on the swags of a tier following one another in the
// layout.
std::vector<GarlandPoint> garland_points(const TreeDecor& d) {
  std::vector<GarlandPoint> out;
  const std::vector<Swag>& swags = d.layout.swags;
  for (std::size_t i = 0; i < swags.size(); ++i) {
    const Swag& s = swags[i];
    if (s.tier == 0) continue;
    const float sway = tier_sway_of(d.tree, s.tier);
    out.push_back({{s.x0 + sway, s.y0}, i});
    std::size_t next = i + 1;
    while (next < swags.size() && swags[next].tier == 0) ++next;
    if (next == swags.size() || swags[next].tier != s.tier) out.push_back({{s.x1 + sway, s.y1}, i});
  }
  return out;
}

// The cap keeps short swags from looking like blocks: at scale 1 the width is 5 px until the swag
// is shorter than about 31 px, then shrinks with it.
float ribbon_half_width(const TreeDecor& d, const Swag& s) { return std::min(5 * d.scale, 0.1605f * swag_length(s)); }

void draw_ribbon(DrawList& dl, const TreeDecor& d) {
  const float sc = d.scale;
  for (std::size_t i = 0; i < d.layout.swags.size(); ++i) {
    const Swag& s = d.layout.swags[i];
    if (s.tier == 0) continue;
    const DrawMark mark = draw_mark(dl);
    const float w = ribbon_half_width(d, s);
    const std::vector<Vec2> q = swayed_curve(d, i, GARLAND_SEGMENTS);
    // The layers go from back to front, each covering part of the last. With w = 5 and scale 1,
    // the gold reaches 5 px to each side and the dark red 3.9, which leaves a 1.1 px gold edge.
    // The bright red has half width 2.5 moved by -1.4, so it runs from -3.9 to 1.1 and leaves the
    // dark red showing along the lower side.
    band_strip(dl, q, w, 1.5f * sc, with_alpha(SHADOW_DARK, 0.3f));
    band_strip(dl, q, w, 0, GOLD);
    // The lower limit of half the width takes over once w is below 2.2 px at scale 1, where
    // subtracting the edge would leave too little, or even a negative width.
    band_strip(dl, q, std::max(w - 1.1f * sc, 0.5f * w), 0, RIBBON_DARK);
    band_strip(dl, q, 0.5f * w, 1.1f * sc - 0.5f * w, RED);  // the lit side
    if (1.3f * sc > MIN_DRAWN_SIZE) {
      // A negative offset lies above the centre line, on the lit side. The 9 points are joined two
      // segments at a time, at 0-2, 2-4, 4-6 and 6-8, so 4 lines do for the highlight.
      const std::vector<Vec2> shine = offset_polyline(q, -0.55f * w);
      for (std::size_t k = 0; k + 2 < shine.size(); k += 2) {
        emit_line(dl, shine[k].x, shine[k].y, shine[k + 2].x, shine[k + 2].y, 1.3f * sc, RIBBON_SHINE);
      }
    }
    pop_in(dl, mark, d.growth, s.tier, d.growth.ease_decor, swag_anchor(d, s));
  }
  // The bows come after all the ribbons so that they cover the joints between neighbouring swags.
  // Each shrinks towards its joint and not towards the middle of the swag.
  for (const GarlandPoint& gp : garland_points(d)) {
    const Swag& s = d.layout.swags[gp.swag];
    const DrawMark mark = draw_mark(dl);
    const float c = 1.6f * ribbon_half_width(d, s);
    draw_bow(dl, gp.p.x, gp.p.y + 0.5f * c, c);
    pop_in(dl, mark, d.growth, s.tier, d.growth.ease_decor, gp.p);
  }
}

void draw_tinsel(DrawList& dl, const TreeDecor& d) {
  const float sc = d.scale;
  // Lengths are divided by the scale, so the strand count does not change with the DPI. The total
  // is kept at 1 or more, because a tree without such swags would otherwise divide by zero.
  float total = 0;
  for (const Swag& s : d.layout.swags)
    if (s.tier != 0) total += 1.07f * swag_length(s) / sc;
  total = std::max(total, 1.0f);
  // Long garlands are thinned and short ones are not made denser than one strand per unscaled
  // pixel. With a total of 360 the density is 0.5, and a swag that accounts for 90 of it gets 45
  // strands.
  const float density = std::min(TINSEL_STRANDS / total, 1.0f);
  std::size_t strand = 0;  // counted over the whole tree
  for (std::size_t i = 0; i < d.layout.swags.size(); ++i) {
    const Swag& s = d.layout.swags[i];
    if (s.tier == 0) continue;
    const DrawMark mark = draw_mark(dl);
    band_strip(dl, swayed_curve(d, i, GARLAND_SEGMENTS), sc, 0, TINSEL_BAND);
    const std::size_t c =
        std::max<std::size_t>(to_int<std::size_t>(std::floor(1.07f * swag_length(s) / sc * density)), 1);
    // With c segments the curve has c + 1 points, and the loop uses the first c. The end point is
    // left free, since the next swag may begin there.
    const std::vector<Vec2> q = swayed_curve(d, i, c);
    for (std::size_t j = 0; j < c; ++j, ++strand) {
      // Each swag has 256 keys to itself, enough because the density holds one swag to about 180
      // strands. The offset of 5000 keeps these keys apart from those of the lights, which start
      // at 1000 and advance by 8 per swag.
      const std::uint64_t key = HASH_PHI * (256 * static_cast<std::uint64_t>(i) + 5000 + j);
      const float u1 = mix24(key, SALT_U1);
      const float u3 = mix24(key, SALT_U3);
      const float u4 = mix24(key, SALT_U4);
      // The limit of 4 keeps the index inside the palette should the product ever reach 5.
      const Color colour = TINSEL[std::min<std::size_t>(to_int<std::size_t>(5 * mix24(key, SALT_COLOUR)), 4)];
      const Vec2 centre{q[j].x, q[j].y + (u1 - 0.5f) * 3 * sc};
      if (1.1f * sc > MIN_DRAWN_SIZE) {
        // Half the strand's length, 2 to 4.5 px at scale 1 for u3 from 0 to 1. Half a turn of
        // angles is enough below, since a line looks the same from either end.
        const float half = (2 + 2.5f * u3) * sc;
        const Vec2 along = half * Vec2{std::cos(u4 * PI), std::sin(u4 * PI)};
        emit_line(dl, centre.x - along.x, centre.y - along.y, centre.x + along.x, centre.y + along.y, 1.1f * sc,
                  colour);
      }
      // Strands 12, 37, 62 and so on sparkle, 7 of them among 180. The count runs on from swag to
      // swag, so short swags do not each start the pattern again and may have no sparkle.
      if (strand % 25 == 12) {
        const float b = light_brightness(d.spec.pattern, d.tree.reduce_motion, d.time, u1, u3, s.tier,
                                         (f32(j) + 0.5f) / f32(c));
        emit_sprite(dl, SpriteKind::Sparkle, centre.x, centre.y, 4.5f * sc, 0, with_alpha(WHITE, 0.9f * b));
      }
    }
    pop_in(dl, mark, d.growth, s.tier, d.growth.ease_decor, swag_anchor(d, s));
  }
}

void draw_pearls(DrawList& dl, const TreeDecor& d) {
  const float sc = d.scale;
  for (std::size_t i = 0; i < d.layout.swags.size(); ++i) {
    const Swag& s = d.layout.swags[i];
    if (s.tier == 0) continue;
    const DrawMark mark = draw_mark(dl);
    // About one pearl per 5 px at scale 1: a 100 px swag gives 107 / 5, rounded to 21 segments,
    // and so 20 pearls at the inner points. The minimum of 2 segments leaves at least one pearl on
    // the shortest swag.
    const std::size_t c = std::max<std::size_t>(to_int<std::size_t>(std::round(1.07f * swag_length(s) / (5 * sc))), 2);
    const std::vector<Vec2> q = swayed_curve(d, i, c);
    const float r = 2.2f * sc;
    // Shadows, pearls and highlights go in separate passes, so that no shadow is painted over a
    // neighbouring pearl.
    for (std::size_t k = 1; k < c; ++k)
      emit_ellipse(dl, q[k].x + 0.5f * sc, q[k].y + 0.8f * sc, r, r, with_alpha(SHADOW_DARK, 0.35f));
    for (std::size_t k = 1; k < c; ++k) emit_ellipse(dl, q[k].x, q[k].y, r, r, k % 4 == 0 ? RED : PEARL);
    for (std::size_t k = 1; k < c; ++k)
      emit_sprite(dl, SpriteKind::Dot, q[k].x - 0.7f * sc, q[k].y - 0.7f * sc, 0.7f * sc, 0, with_alpha(WHITE, 0.9f));
    pop_in(dl, mark, d.growth, s.tier, d.growth.ease_decor, swag_anchor(d, s));
  }
  // The pearl loops skip both ends of the curve; these larger gold beads fill the joints, one for
  // each.
  for (const GarlandPoint& gp : garland_points(d)) {
    const DrawMark mark = draw_mark(dl);
    emit_ellipse(dl, gp.p.x, gp.p.y, 2.8f * sc, 2.8f * sc, GOLD);
    emit_sprite(dl, SpriteKind::Dot, gp.p.x - 0.9f * sc, gp.p.y - 0.9f * sc, 0.9f * sc, 0, with_alpha(WHITE, 0.8f));
    pop_in(dl, mark, d.growth, d.layout.swags[gp.swag].tier, d.growth.ease_decor, gp.p);
  }
}

// Off shares the warm colour to complete the switch; draw_lights returns before asking for a
// colour in that case.
Color light_colour(Lights lights, std::size_t n) {
  switch (lights) {
    case Lights::Colorful:
      return COLORFUL[n % COLORFUL.size()];
    case Lights::Icy:
      return ICY;
    case Lights::Warm:
    case Lights::Off:
      break;
  }
  return WARM;
}

// One bulb per 24 px at scale 1, held between 2 and 4: an 80 px swag gives 3.33 and so 3 bulbs.
// draw_lights calls this for the tier totals and again while drawing, and the two must agree or
// the chase positions would leave 0..1. More than 8 bulbs would also overlap the hash keys of the
// next swag.
std::size_t bulbs_of(const TreeDecor& d, const Swag& s) {
  const std::size_t n = to_int<std::size_t>(std::round(swag_length(s) / (24 * d.scale)));
  return std::clamp<std::size_t>(n, 2, 4);
}

// The rotation (u, v) -> (u c - v s, u s + v c) of the ornament's swing.
struct Swing {
  // The defaults stand for an angle of zero, which leaves points unturned.
  float s = 0;  // sin of the angle
  float c = 1;  // cos of the angle
  Vec2 rot(float u, float v) const { return {u * c - v * s, u * s + v * c}; }
};

}  // namespace

std::vector<Vec2> sag_curve(const Swag& swag, std::size_t segments, float tilt) {
  std::vector<Vec2> q;
  q.reserve(segments + 1);
  const Vec2 p0{swag.x0, swag.y0};
  const Vec2 d{swag.x1 - swag.x0, swag.y1 - swag.y0};
  // Zero tilt gives (0, 1), straight down on the screen; a positive tilt leans the sag to the
  // left.
  const Vec2 down{-std::sin(tilt), std::cos(tilt)};
  // At least 1, so that zero segments yield the start point alone and not a division by zero.
  const float c = static_cast<float>(std::max<std::size_t>(segments, 1));
  for (std::size_t k = 0; k <= segments; ++k) {
    const float t = static_cast<float>(k) / c;
    // A parabola that is 0 at both ends and 1 in the middle, so the ends stay put whatever the sag
    // or tilt. With a sag of 10 px the curve hangs 4 * 0.25 * 0.75 * 10 = 7.5 px at a quarter of
    // the way and 10 px halfway.
    q.push_back(p0 + t * d + 4 * swag.sag * t * (1 - t) * down);
  }
  return q;
}

std::vector<Vec2> offset_polyline(std::span<const Vec2> points, float d) {
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    // The direction at a point is taken from its two neighbours, which smooths the corners; the
    // first and last points use their one neighbour and themselves.
    const Vec2 prev = points[k > 0 ? k - 1 : k];
    const Vec2 next = points[k + 1 < points.size() ? k + 1 : k];
    const Vec2 chord = next - prev;
    // The floor avoids dividing by zero where neighbours coincide or the line has one point. The
    // chord is then zero as well, so the point simply stays in place.
    const float len = std::max(std::sqrt(chord.x * chord.x + chord.y * chord.y), 0.000001f);
    out.push_back(points[k] + d * Vec2{-chord.y / len, chord.x / len});
  }
  return out;
}

void band_strip(DrawList& dl, std::span<const Vec2> points, float w, float o, Color colour) {
  // Written as a negated comparison so that a NaN alpha is turned away too.
  if (!(colour.a > MIN_DRAWN_ALPHA)) return;
  const std::vector<Vec2> a = offset_polyline(points, o - w);
  const std::vector<Vec2> b = offset_polyline(points, o + w);
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    // The corners run along one edge and back along the other, so the outline does not cross
    // itself. Neighbouring quads share the pair at k + 1, which leaves no gap in the band. Fewer
    // than two points give no quad.
    const std::array<Vec2, 4> quad{a[k], a[k + 1], b[k + 1], b[k]};
    emit_polygon(dl, quad, colour);
  }
}

// The loops reach 1.4 c to either side and the tails 1.1 c below y. The knot comes last to hide
// where the loops and tails meet.
void draw_bow(DrawList& dl, float x, float y, float c) {
  for (const float side : {-1.0f, 1.0f}) {
    emit_triangle(dl, {x, y}, {x + side * 1.4f * c, y - 0.6f * c}, {x + side * 1.4f * c, y + 0.55f * c}, RED);
    const std::array<Vec2, 4> tail{Vec2{x + side * 0.15f * c, y + 0.2f * c}, Vec2{x + side * 0.35f * c, y + 0.25f * c},
                                   Vec2{x + side * 0.75f * c, y + c}, Vec2{x + side * 0.45f * c, y + 1.1f * c}};
    emit_polygon(dl, tail, BOW_DARK);
  }
  const float k = 0.25f * c;
  const std::array<Vec2, 4> knot{Vec2{x - k, y - k}, Vec2{x + k, y - k}, Vec2{x + k, y + k}, Vec2{x - k, y + k}};
  emit_polygon(dl, knot, BOW_DARK);
}

float light_brightness(LightPattern pattern, bool reduce_motion, double t, float u1, float u3, std::size_t tier,
                       float q) {
  // Phases are reduced to one cycle in double, so the lights keep their rhythm after days.
  const auto wave = [](double cycles) {
    return static_cast<float>(0.5 + 0.5 * std::sin(TWO_PI * (cycles - std::floor(cycles))));
  };
  // Tested ahead of reduced motion, because this pattern goes on moving with it. The result swings
  // between 0.55 and 1.
  if (pattern == LightPattern::Breathe) return 0.55f + 0.45f * wave(t / (reduce_motion ? 8.0 : 4.0));
  if (reduce_motion) return 1;
  switch (pattern) {
    case LightPattern::Twinkle:
      // u1 shifts the start and u3 sets the period, from 1.2 s at 0 to 2.4 s at 1, so neighbouring
      // lights drift apart and do not blink in step.
      return 0.55f + 0.45f * wave(static_cast<double>(u1) + t / (1.2 + 1.2 * static_cast<double>(u3)));
    case LightPattern::Chase: {
      // A flash starts every 1.5 s and travels along the tier as q rises; each tier further down
      // lags by 0.2 of a cycle, or 0.3 s. f is the part of the cycle since the flash passed:
      // brightness falls from 1 to 0.35 over the first third, for example 0.675 at f = 1/6, then
      // rests. Using floor keeps f in range when run is negative.
      const double run = t / 1.5 - static_cast<double>(q) - 0.2 * static_cast<double>(tier);
      const float f = static_cast<float>(run - std::floor(run));
      return 0.35f + 0.65f * std::max(1 - 3 * f, 0.0f);
    }
    case LightPattern::Steady:
    case LightPattern::Breathe:
      break;
  }
  return 1;
}

void draw_garland(DrawList& dl, const TreeDecor& d) {
  switch (d.spec.garland) {
    case Garland::Ribbon:
      draw_ribbon(dl, d);
      break;
    case Garland::Tinsel:
      draw_tinsel(dl, d);
      break;
    case Garland::Pearls:
      draw_pearls(dl, d);
      break;
    case Garland::None:
      break;
  }
}

void draw_lights(DrawList& dl, const TreeDecor& d) {
  if (d.spec.lights == Lights::Off) return;
  const float sc = d.scale;
  const std::vector<Swag>& swags = d.layout.swags;
  const float tree_h = static_cast<float>(d.placement.rect.b) - static_cast<float>(d.placement.rect.t);
  // 4 % of the tree's height within limits that follow the DPI: at scale 1 a 200 px tree gets 8,
  // and trees above 275 px stay at 11.
  const float glow = std::clamp(0.04f * tree_h, 4 * sc, 11 * sc);
  std::array<std::size_t, MAX_TIERS> per_tier{};  // N_e
  // A first pass counts the bulbs of each tier, since a chase position needs the total before the
  // first bulb is drawn. Tiers past the last slot share it, which keeps the index in range.
  for (const Swag& s : swags) per_tier[std::min<std::size_t>(s.tier, MAX_TIERS - 1)] += bulbs_of(d, s);
  std::array<std::size_t, MAX_TIERS> running{};
  // The lights ride above the garland, which the top tier never has.
  constexpr std::array<float, 3> LIFT{11, 12, 8.8f};
  for (std::size_t i = 0; i < swags.size(); ++i) {
    const Swag& s = swags[i];
    const std::size_t e = std::min<std::size_t>(s.tier, MAX_TIERS - 1);
    const bool garland = d.spec.garland != Garland::None && s.tier != 0;
    // The garland's enum value less one picks the lift, so the kinds other than None must have the
    // values 1 to 3 in the order of LIFT. A new kind needs an entry there.
    const float lift = garland ? LIFT[static_cast<std::size_t>(d.spec.garland) - 1] * sc : 0.0f;
    const DrawMark mark = draw_mark(dl);
    const std::size_t n = bulbs_of(d, s);
    // Two segments per bulb put the bulbs on the odd points: 3 bulbs sit at 1/6, 1/2 and 5/6 of
    // the curve. None falls on an end, so bulbs of adjoining swags keep apart.
    std::vector<Vec2> q = swayed_curve(d, i, 2 * n);
    for (Vec2& p : q) p.y -= lift;
    // The wire shows just where there is no garland for the lights to hang on, which includes the
    // top tier of any tree.
    if (!garland && sc > MIN_DRAWN_SIZE && q.size() > 1) {
      for (std::size_t k = 0; k + 1 < q.size(); ++k) emit_line(dl, q[k].x, q[k].y, q[k + 1].x, q[k + 1].y, sc, WIRE);
    }
    for (std::size_t j = 0; j < n; ++j) {
      const std::uint64_t key = HASH_PHI * (1000 + 8 * static_cast<std::uint64_t>(i) + j);
      const float u1 = mix24(key, SALT_U1);
      const float u3 = mix24(key, SALT_U3);
      // The bulb's place within its tier, carried on from swag to swag so that the chase does not
      // restart at a joint. Five bulbs get 0.1, 0.3, 0.5, 0.7 and 0.9.
      const float chase = (f32(running[e]++) + 0.5f) / f32(std::max<std::size_t>(per_tier[e], 1));
      const float b = light_brightness(d.spec.pattern, d.tree.reduce_motion, d.time, u1, u3, s.tier, chase);
      // Adding the swag's index starts the colour sequence one step later on each following swag.
      const Color colour = light_colour(d.spec.lights, i + j);
      const Vec2 p = q[2 * j + 1];
      // The wide glow goes first, the coloured bulb over it and a small white core on top.
      emit_sprite(dl, SpriteKind::SoftDisc, p.x, p.y, glow, 0, with_alpha(colour, 0.8f * b));
      emit_sprite(dl, SpriteKind::Dot, p.x, p.y, 2 * sc, 0, with_alpha(colour, b));
      emit_sprite(dl, SpriteKind::Dot, p.x, p.y, 0.8f * sc, 0, with_alpha(WHITE, 0.8f * b));
    }
    pop_in(dl, mark, d.growth, s.tier, d.growth.ease_decor, swag_anchor(d, s));
  }
}

void draw_ornaments(DrawList& dl, const TreeDecor& d) {
  if (d.spec.ornaments == Ornaments::None) return;
  const float tree_h = static_cast<float>(d.placement.rect.b) - static_cast<float>(d.placement.rect.t);
  // 2.2 % of the tree's height but at least 2.5 px at scale 1, so a 200 px tree has ornaments of
  // radius 4.4.
  const float r = std::max(2.5f * d.scale, 0.022f * tree_h);
  const std::vector<OrnamentSpot>& spots = d.layout.ornament_spots;
  for (std::size_t o = 0; o < spots.size(); ++o) {
    const OrnamentSpot& spot = spots[o];
    // Spots beyond the stored angles hang at rest.
    const float angle = o < d.tree.ornament_angle.size() ? d.tree.ornament_angle[o] : 0.0f;
    const Swing sw{std::sin(angle), std::cos(angle)};
    // The ornament swings about its hook, 1.2 radii above the spot. Only its centre and the parts
    // that use sw turn with the angle.
    const Vec2 hook{spot.x + tier_sway_of(d.tree, spot.tier), spot.y - 1.2f * r};
    const Vec2 c = hook + 1.2f * r * Vec2{-sw.s, sw.c};  // (x + sway, y) at rest
    const std::uint64_t key = HASH_PHI * o;
    const DrawMark mark = draw_mark(dl);
    switch (d.spec.ornaments) {
      case Ornaments::Baubles:
        if (d.spec.style == TreeStyle::Nordic) {
          // A straw diamond in two halves.
          const Vec2 top = c + r * Vec2{sw.s, -sw.c};
          const Vec2 bottom = c + r * Vec2{-sw.s, sw.c};
          const Vec2 side = 0.7f * r * Vec2{sw.c, sw.s};
          emit_triangle(dl, top, c + side, bottom, STRAW_DARK);
          emit_triangle(dl, top, bottom, c - side, STRAW_LIGHT);
        } else {
          // GOLD equals the colour of gold needles, so gold baubles would vanish on such a tree;
          // silver takes their place.
          const Color metal = d.spec.needles == Needles::Gold ? SILVER : GOLD;
          const std::array<Color, 3> colours{RED, metal, FROST_BLUE};
          const Color colour = colours[o % 3];
          emit_ellipse(dl, c.x, c.y, r, r, colour);
          // Shade and highlight keep their offsets while the bauble swings, as the light does not
          // turn with it. The cap below does turn, and overlaps the ball by 0.15 radii so that no
          // gap opens.
          emit_sprite(dl, SpriteKind::Dot, c.x + 0.25f * r, c.y + 0.25f * r, 0.72f * r, 0,
                      with_alpha(shade(colour, 0.55f), 0.55f));
          emit_sprite(dl, SpriteKind::Dot, c.x - 0.38f * r, c.y - 0.38f * r, 0.3f * r, 0, with_alpha(WHITE, 0.8f));
          const std::array<Vec2, 4> cap{c + sw.rot(-0.3f * r, -1.25f * r), c + sw.rot(0.3f * r, -1.25f * r),
                                        c + sw.rot(0.3f * r, -0.85f * r), c + sw.rot(-0.3f * r, -0.85f * r)};
          emit_polygon(dl, cap, CAP);
        }
        break;
      case Ornaments::Candy: {
        emit_ellipse(dl, c.x, c.y, r, r, WHITE);
        // The hash gives each candy its own starting angle. Three red wedges follow, 120 degrees
        // apart and 0.6 rad wide, and stop at 0.92 of the radius to leave a white rim.
        const float a = 2 * PI * mix24(key, SALT_U1);
        for (int k = 0; k < 3; ++k) {
          const float ak = a + static_cast<float>(k) * 2 * PI / 3;
          emit_triangle(dl, c, c + 0.92f * r * Vec2{std::cos(ak), std::sin(ak)},
                   c + 0.92f * r * Vec2{std::cos(ak + 0.6f), std::sin(ak + 0.6f)}, RED);
        }
        break;
      }
      case Ornaments::Snowflakes:
        emit_sprite(dl, SpriteKind::Crystal, c.x, c.y, 1.5f * r, 2 * PI * mix24(key, SALT_U1), with_alpha(WHITE, 0.95f));
        break;
      case Ornaments::None:
        break;
    }
    // The hook is the fixed point, so an ornament grows downward out of the branch.
    pop_in(dl, mark, d.growth, spot.tier, d.growth.ease_decor, hook);
  }
}

void draw_topper(DrawList& dl, const TreeDecor& d) {
  const float tree_h = static_cast<float>(d.placement.rect.b) - static_cast<float>(d.placement.rect.t);
  const float top = static_cast<float>(d.placement.rect.t);
  const float cx = (static_cast<float>(d.placement.rect.l) + static_cast<float>(d.placement.rect.r)) * 0.5f +
                   tier_sway_of(d.tree, 0);
  const float S = 0.055f * tree_h;
  const bool has_topper = d.spec.topper != Topper::None;
  // The centre lies 0.9 S below the top of the tree, so the upper point of a star with radius S
  // sticks out by 0.1 S.
  const Vec2 a{cx, top + 0.9f * S};
  const DrawMark mark = draw_mark(dl);
  switch (d.spec.topper) {
    case Topper::Star:
      if (d.spec.style == TreeStyle::Nordic) {
        std::array<Vec2, 8> octagon{};
        // The corners lie at odd multiples of 22.5 degrees from the top, exactly where the eight
        // spikes below have their feet, so core and spikes join without gaps.
        for (std::size_t k = 0; k < 8; ++k) octagon[k] = a + 0.32f * S * dir(-67.5f + 45.0f * f32(k));
        emit_polygon(dl, octagon, NORDIC_STAR);
        for (int k = 0; k < 8; ++k) {
          const float fk = static_cast<float>(k);
          emit_triangle(dl, a + 0.32f * S * dir((2 * fk - 1) * 22.5f - 90), a + S * dir(fk * 45 - 90),
                   a + 0.32f * S * dir((2 * fk + 1) * 22.5f - 90), NORDIC_STAR);
        }
        emit_ellipse(dl, a.x, a.y, 0.2f * S, 0.2f * S, WHITE);
        emit_sprite(dl, SpriteKind::Sparkle, a.x, a.y, 1.6f * S, 0, with_alpha(WHITE, 0.55f));
      } else {
        std::array<Vec2, 5> pentagon{};
        // Corners at 36, 108 degrees and so on from the top; the spikes point at multiples of 72,
        // and each stands on one side of the pentagon.
        for (std::size_t k = 0; k < 5; ++k) pentagon[k] = a + 0.42f * S * dir((2 * f32(k) + 1) * 36 - 90);
        emit_polygon(dl, pentagon, GOLD);
        for (int k = 0; k < 5; ++k) {
          const float fk = static_cast<float>(k);
          emit_triangle(dl, a + 0.42f * S * dir((2 * fk - 1) * 36 - 90), a + S * dir(2 * fk * 36 - 90),
                   a + 0.42f * S * dir((2 * fk + 1) * 36 - 90), GOLD);
        }
        emit_sprite(dl, SpriteKind::Sparkle, a.x, a.y, 2 * S, 0, with_alpha(WHITE, 0.55f));
      }
      break;
    case Topper::Snowflake:
      emit_sprite(dl, SpriteKind::Crystal, a.x, a.y, 1.2f * S, 0, WHITE);
      break;
    case Topper::Angel:
      for (const float side : {-1.0f, 1.0f}) emit_ellipse(dl, a.x + side * 0.45f * S, a.y - 0.1f * S, 0.45f * S, 0.25f * S, WING);
      emit_triangle(dl, {a.x, a.y - 0.4f * S}, {a.x + 0.5f * S, a.y + 0.8f * S}, {a.x - 0.5f * S, a.y + 0.8f * S}, WHITE);
      emit_ellipse(dl, a.x, a.y - 0.55f * S, 0.26f * S, 0.26f * S, SKIN);
      emit_ellipse(dl, a.x, a.y - 0.9f * S, 0.3f * S, 0.09f * S, GOLD);  // the halo
      break;
    case Topper::None:
      break;
  }
  // A storybook tree with a ribbon wears a bow at its top, topper or not.
  if (d.spec.style == TreeStyle::Storybook && d.spec.garland == Garland::Ribbon) {
    const float c = 0.045f * tree_h;
    // The bow moves below the topper if there is one. On a 200 px tree S is 11 and c is 9, so y is
    // 21.3 px below the top with a topper and 3.15 without.
    draw_bow(dl, cx, top + (has_topper ? 0.9f * S + 0.75f * S : 0.0f) + 0.35f * c, c);
  }
  // Topper and bow shrink together, towards the topper's centre or, without one, the tip of the
  // tree. If nothing was drawn, the range after the mark is empty and this has no effect.
  pop_in(dl, mark, d.growth, 0, d.growth.ease_topper, {cx, top + (has_topper ? 0.9f * S : 0.0f)});
}

void draw_decorations(DrawList& dl, const TreeDecor& d) {
  draw_garland(dl, d);
  draw_lights(dl, d);
  draw_ornaments(dl, d);
  draw_topper(dl, d);
}

}  // namespace korvel
