// The draw list: the one interface between what is drawn and how. The scene, the trees and the
// figures append commands each frame; both back ends draw them in list order, each over what the
// earlier ones left. Coordinates are physical pixels of the virtual screen, angles radians.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/color.h"
#include "core/geometry.h"

namespace korvel {

// Below these a shape or a colour would not show; emitters skip it before appending.
inline constexpr float MIN_DRAWN_SIZE = 0.05f;   // radius of a sprite/ellipse, width of a line
inline constexpr float MIN_DRAWN_ALPHA = 0.004f;

// One vertical one-pixel strip of a Spans command; draws nothing unless top < bottom and
// alpha > MIN_DRAWN_ALPHA.
struct Span {
  float top = 0;     // screen y
  float bottom = 0;  // screen y, below top
  float alpha = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

enum class DrawTag : std::uint8_t {
  Sprite = 0,
  Column = 1,
  Spans = 2,
  Polygon = 3,
  ErasePolygon = 4,
  Line = 5,
  Ellipse = 6,
  FillRect = 7,
};

// The `sub` of a Sprite: the five shapes of the sprite atlas.
enum class SpriteKind : std::uint8_t {
  Dot = 0,       // hard round dot with a one-pixel soft edge
  SoftDisc = 1,  // opaque to 0.3 of the radius, then a smooth fall
  Crystal = 2,   // six-armed ice crystal
  Sparkle = 3,   // four-pointed sparkle over a soft glow
  Glow = 4,      // soft halo fading outwards
};
inline constexpr int SPRITE_KINDS = 5;

// The `sub` of a Column or Spans: the four vertical colour ramps of the pile drawing.
enum class Ramp : std::uint8_t {
  Body = 0,    // near-white to light blue-grey
  Lit = 1,     // white fading out downwards
  Rim = 2,     // opaque blue-grey
  Shadow = 3,  // dark blue fading out downwards
};
inline constexpr int RAMPS = 4;
inline constexpr int RAMP_STEPS = 64;

// One drawing command. Which fields mean what depends on the tag:
//   Sprite        sub = kind; v = x, y, radius, angle (clockwise on screen); color
//   Column        sub = ramp; v = x, width, top, bottom, alpha
//   Spans         sub = ramp; v[0] = x of span 0; first, count index `spans`; span i at x + i
//   Polygon       first, count index `points` (convex, closed); color
//   ErasePolygon  first, count index `points`; clears what earlier commands drew inside it
//   Line          v = x1, y1, x2, y2, width; color; round ends
//   Ellipse       v = x, y, radius x, radius y; color
//   FillRect      v = left, top, right, bottom; color
// Unused fields stay 0 so that two equal command lists compare equal byte for byte.
struct DrawCmd {
  DrawTag tag = DrawTag::Sprite;
  std::uint8_t sub = 0;     // sprite kind or colour ramp; 0 for the other kinds
  float v[5] = {};          // the kind's floats, in the order above
  std::uint32_t first = 0;  // first point or span referred to
  std::uint32_t count = 0;  // number of points or spans
  Color color{0, 0, 0, 0};  // the kind's colour, where it has one
  friend bool operator==(const DrawCmd&, const DrawCmd&) = default;
};

// The per-frame lists, kept in the World and cleared (room kept) each frame, so that a steady
// frame allocates nothing. Points and spans are appended before the command that refers to them.
struct DrawList {
  std::vector<DrawCmd> cmds;  // in drawing order
  std::vector<Vec2> points;   // vertices of Polygon and ErasePolygon
  std::vector<Span> spans;    // columns of Spans
};

inline constexpr std::size_t DRAW_CMDS_ROOM = 8192;
inline constexpr std::size_t DRAW_POINTS_ROOM = 1024;
inline constexpr std::size_t DRAW_SPANS_ROOM = 32768;

// The three empty lists with their initial room.
DrawList new_draw_list();
// Releases the lists' memory.
void drop_draw_list(DrawList& list);
// Empties the three lists, keeping their room.
void clear_draw_list(DrawList& list);

// Removes the commands whose box meets any of `rects` (strict overlap), keeping the order of the
// rest. ErasePolygon is always kept; a Spans command loses (alpha 0) the spans that meet a
// rectangle and goes when none stays visible.
void cull_commands(DrawList& list, std::span<const Rect> rects);

// A value clamped to [0, 1], NaN as 0.
constexpr float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
// Every user of a colour's alpha clamps it first.
constexpr float clamp_alpha(float a) { return clamp01(a); }

// The CPU pixel word of a straight colour: alpha in bits 24-31, then red, green, blue,
// each channel premultiplied as (c * a8 + 127) / 255.
std::uint32_t premultiplied_word(Color c);

// Raw appenders: no size or alpha test.
void push_sprite(DrawList& list, SpriteKind kind, float x, float y, float radius, float angle, Color c);
void push_column(DrawList& list, Ramp ramp, float x, float width, float top, float bottom, float alpha);
// Appends the spans, then the command referring to them.
void push_spans(DrawList& list, Ramp ramp, float x, std::span<const Span> spans);
void push_polygon(DrawList& list, std::span<const Vec2> pts, Color c);
void push_erase_polygon(DrawList& list, std::span<const Vec2> pts);
void push_line(DrawList& list, float x1, float y1, float x2, float y2, float width, Color c);
void push_ellipse(DrawList& list, float x, float y, float rx, float ry, Color c);
void push_fill_rect(DrawList& list, float l, float t, float r, float b, Color c);

// Appenders with the drawing's usual tests: a sprite, line or ellipse only when its radius
// (both radii; the width) exceeds MIN_DRAWN_SIZE, anything coloured only when its alpha exceeds
// MIN_DRAWN_ALPHA. A polygon has no size test.
void emit_sprite(DrawList& list, SpriteKind kind, float x, float y, float radius, float angle, Color c);
void emit_polygon(DrawList& list, std::span<const Vec2> pts, Color c);
void emit_line(DrawList& list, float x1, float y1, float x2, float y2, float width, Color c);
void emit_ellipse(DrawList& list, float x, float y, float rx, float ry, Color c);
void emit_fill_rect(DrawList& list, float l, float t, float r, float b, Color c);

}  // namespace korvel
