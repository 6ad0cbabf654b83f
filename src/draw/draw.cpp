/*
 * Builds a list of drawing commands and thins it out. The push functions append unconditionally,
 * while the emit functions first drop what is too small or too faint. Polygon points and column
 * spans live in side vectors that a command refers to by first index and count, so entries there
 * must not be moved while commands still point at them. cull_commands later removes commands whose
 * box meets one of the given rectangles, and premultiplied_word packs a colour into 32 bits.
 */
#include "draw/draw.h"

#include <algorithm>
#include <cmath>

namespace korvel {

DrawList new_draw_list() {
  DrawList list;
  list.cmds.reserve(DRAW_CMDS_ROOM);
  list.points.reserve(DRAW_POINTS_ROOM);
  list.spans.reserve(DRAW_SPANS_ROOM);
  return list;
}

void drop_draw_list(DrawList& list) {
  // Swapping with an empty temporary gives the memory back; clear(), as used in clear_draw_list,
  // keeps the capacity for the next fill.
  std::vector<DrawCmd>().swap(list.cmds);
  std::vector<Vec2>().swap(list.points);
  std::vector<Span>().swap(list.spans);
}

void clear_draw_list(DrawList& list) {
  list.cmds.clear();
  list.points.clear();
  list.spans.clear();
}

// Alpha goes in the top byte, followed by red, green and blue, each scaled by alpha with rounding.
// Alpha 0.5 gives 127.5 + 0.5 = 128, and a channel of 100 then becomes (12800 + 127) / 255 = 50.
std::uint32_t premultiplied_word(Color c) {
  const std::uint32_t a8 = std::min<std::uint32_t>(255, to_int<std::uint32_t>(clamp_alpha(c.a) * 255.0f + 0.5f));
  auto pm = [a8](std::uint8_t ch) { return (ch * a8 + 127) / 255; };
  return a8 << 24 | pm(c.r) << 16 | pm(c.g) << 8 | pm(c.b);
}

namespace {

// A command's screen box as floats; see cull_commands.
struct Box {
  float l, t, r, b;
};

bool meets(const Box& box, const Rect& rc) {
  // The comparisons are strict, so a box that only touches an edge does not meet the rectangle. A
  // NaN coordinate also makes the test false.
  return box.l < static_cast<float>(rc.r) && box.r > static_cast<float>(rc.l) &&
         box.t < static_cast<float>(rc.b) && box.b > static_cast<float>(rc.t);
}

bool meets_any(const Box& box, std::span<const Rect> rects) {
  for (const Rect& rc : rects)
    if (meets(box, rc)) return true;
  return false;
}

// Spans are culled column by column; returns whether any span stays visible.
bool cull_spans(DrawList& list, const DrawCmd& cmd, std::span<const Rect> rects) {
  if (cmd.count == 0) return false;
  const std::size_t first = cmd.first;
  // Subtracting from the size, after first is known to fit, avoids a sum that could wrap. A bad
  // range drops the command here, whereas keeps() leaves a polygon with a bad range in the list.
  if (first > list.spans.size() || cmd.count > list.spans.size() - first) return false;
  const float x0 = std::floor(cmd.v[0]);
  bool visible = false;
  for (std::uint32_t i = 0; i < cmd.count; ++i) {
    Span& sp = list.spans[first + i];
    if (!(sp.alpha > MIN_DRAWN_ALPHA)) continue;
    const float x = x0 + static_cast<float>(i);
    // Each column is one pixel wide: with v[0] = 10.7, i = 2 covers x 12 to 13. A hit is blanked
    // through its alpha and not erased, so the indices of later spans stay valid.
    if (meets_any(Box{x, sp.top, x + 1, sp.bottom}, rects)) {
      sp.alpha = 0;
    } else if (sp.top < sp.bottom) {
      visible = true;
    }
  }
  return visible;
}

// Whether a command with a box (every kind but Spans and ErasePolygon) stays.
bool keeps(const DrawList& list, const DrawCmd& cmd, std::span<const Rect> rects) {
  const float* v = cmd.v;
  switch (cmd.tag) {
    case DrawTag::Sprite: {
      // The angle is not consulted; the box reaches 1.5 radii plus 2 in each direction, so a
      // radius of 10 gives 17.
      const float e = 1.5f * v[2] + 2;
      return !meets_any(Box{v[0] - e, v[1] - e, v[0] + e, v[1] + e}, rects);
    }
    case DrawTag::Column:
      return !meets_any(Box{v[0], v[2], v[0] + std::max(v[1], 1.0f), v[3]}, rects);
    case DrawTag::Polygon: {
      const std::size_t first = cmd.first;
      if (cmd.count == 0 || first > list.points.size() || cmd.count > list.points.size() - first) return true;
      Box box{list.points[first].x, list.points[first].y, list.points[first].x, list.points[first].y};
      for (std::uint32_t i = 1; i < cmd.count; ++i) {
        const Vec2& p = list.points[first + i];
        box = {std::min(box.l, p.x), std::min(box.t, p.y), std::max(box.r, p.x), std::max(box.b, p.y)};
      }
      return !meets_any(Box{box.l - 1, box.t - 1, box.r + 1, box.b + 1}, rects);
    }
    case DrawTag::Line: {
      // Half the width plus a margin of 1, so a width of 4 grows the endpoints' box by 3. The test
      // uses this upright box, so a diagonal line can be culled although its stroke misses the
      // rectangle.
      const float e = v[4] / 2 + 1;
      return !meets_any(Box{std::min(v[0], v[2]) - e, std::min(v[1], v[3]) - e, std::max(v[0], v[2]) + e,
                            std::max(v[1], v[3]) + e},
                        rects);
    }
    case DrawTag::Ellipse:
      return !meets_any(Box{v[0] - (v[2] + 1), v[1] - (v[3] + 1), v[0] + (v[2] + 1), v[1] + (v[3] + 1)}, rects);
    case DrawTag::FillRect:
      return !meets_any(Box{v[0], v[1], v[2], v[3]}, rects);
    case DrawTag::Spans:
    case DrawTag::ErasePolygon:
      break;
  }
  return true;
}

}  // namespace

void cull_commands(DrawList& list, std::span<const Rect> rects) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.cmds.size(); ++i) {
    const DrawCmd& cmd = list.cmds[i];
    bool keep = true;
    if (cmd.tag == DrawTag::Spans) {
      keep = cull_spans(list, cmd, rects);
    } else if (cmd.tag != DrawTag::ErasePolygon) {
      keep = keeps(list, cmd, rects);
    }
    // kept never passes i, so compacting in place overwrites only commands already examined, and
    // the survivors keep their order. The points and spans of removed commands stay where they
    // are.
    if (keep) list.cmds[kept++] = cmd;
  }
  list.cmds.resize(kept);
}

namespace {

// A command of five floats; the ones a kind does not use stay 0.
void push_floats(DrawList& list, DrawTag tag, std::uint8_t sub, float a, float b, float c, float d, float e,
                 Color col) {
  DrawCmd cmd;
  cmd.tag = tag;
  cmd.sub = sub;
  cmd.v[0] = a;
  cmd.v[1] = b;
  cmd.v[2] = c;
  cmd.v[3] = d;
  cmd.v[4] = e;
  cmd.color = col;
  list.cmds.push_back(cmd);
}

}  // namespace

void push_sprite(DrawList& list, SpriteKind kind, float x, float y, float radius, float angle, Color c) {
  push_floats(list, DrawTag::Sprite, static_cast<std::uint8_t>(kind), x, y, radius, angle, 0, c);
}

void push_column(DrawList& list, Ramp ramp, float x, float width, float top, float bottom, float alpha) {
  // Alpha travels in v[4], and the colour stays zero because the ramp index in sub is what selects
  // the look.
  push_floats(list, DrawTag::Column, static_cast<std::uint8_t>(ramp), x, width, top, bottom, alpha, Color{0, 0, 0, 0});
}

void push_spans(DrawList& list, Ramp ramp, float x, std::span<const Span> spans) {
  DrawCmd cmd;
  cmd.tag = DrawTag::Spans;
  cmd.sub = static_cast<std::uint8_t>(ramp);
  cmd.v[0] = x;
  // Taken before the insert, so it is the index of the first new span. The spans passed in must
  // not view list.spans itself, since vector::insert does not accept a range of its own elements.
  cmd.first = static_cast<std::uint32_t>(list.spans.size());
  cmd.count = static_cast<std::uint32_t>(spans.size());
  list.spans.insert(list.spans.end(), spans.begin(), spans.end());
  list.cmds.push_back(cmd);
}

namespace {

void push_points_cmd(DrawList& list, DrawTag tag, std::span<const Vec2> pts, Color c) {
  DrawCmd cmd;
  cmd.tag = tag;
  cmd.first = static_cast<std::uint32_t>(list.points.size());
  cmd.count = static_cast<std::uint32_t>(pts.size());
  cmd.color = c;
  list.points.insert(list.points.end(), pts.begin(), pts.end());
  list.cmds.push_back(cmd);
}

// The limit itself does not show, and a NaN alpha fails the comparison too.
bool shows(Color c) { return c.a > MIN_DRAWN_ALPHA; }

}  // namespace

void push_polygon(DrawList& list, std::span<const Vec2> pts, Color c) {
  push_points_cmd(list, DrawTag::Polygon, pts, c);
}

void push_erase_polygon(DrawList& list, std::span<const Vec2> pts) {
  push_points_cmd(list, DrawTag::ErasePolygon, pts, Color{0, 0, 0, 0});
}

void push_line(DrawList& list, float x1, float y1, float x2, float y2, float width, Color c) {
  push_floats(list, DrawTag::Line, 0, x1, y1, x2, y2, width, c);
}

void push_ellipse(DrawList& list, float x, float y, float rx, float ry, Color c) {
  push_floats(list, DrawTag::Ellipse, 0, x, y, rx, ry, 0, c);
}

void push_fill_rect(DrawList& list, float l, float t, float r, float b, Color c) {
  push_floats(list, DrawTag::FillRect, 0, l, t, r, b, 0, c);
}

void emit_sprite(DrawList& list, SpriteKind kind, float x, float y, float radius, float angle, Color c) {
  if (radius > MIN_DRAWN_SIZE && shows(c)) push_sprite(list, kind, x, y, radius, angle, c);
}

// Only the colour is tested; the points are passed on whatever their count.
void emit_polygon(DrawList& list, std::span<const Vec2> pts, Color c) {
  if (shows(c)) push_polygon(list, pts, c);
}

void emit_line(DrawList& list, float x1, float y1, float x2, float y2, float width, Color c) {
  if (width > MIN_DRAWN_SIZE && shows(c)) push_line(list, x1, y1, x2, y2, width, c);
}

void emit_ellipse(DrawList& list, float x, float y, float rx, float ry, Color c) {
  if (rx > MIN_DRAWN_SIZE && ry > MIN_DRAWN_SIZE && shows(c)) push_ellipse(list, x, y, rx, ry, c);
}

void emit_fill_rect(DrawList& list, float l, float t, float r, float b, Color c) {
  if (shows(c)) push_fill_rect(list, l, t, r, b, c);
}

}  // namespace korvel
