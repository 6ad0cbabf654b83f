#include "render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/sprite_atlas.h"

namespace korvel {

namespace {

constexpr int PROFILE_ENTRIES = 257;
constexpr std::uint32_t MERGE_SLACK = 48;  // pixels a merged dirty rectangle may waste
constexpr std::uint32_t MAX_POLYGON_POINTS = 16;

float smoothstep(float c) { return c * c * (3 - 2 * c); }

// Coverage 0..1 (never NaN) as the 0..256 weight of the pixel write.
inline std::uint32_t weight(float c) { return static_cast<std::uint32_t>(c * 256); }

// The two radial coverage tables of the soft sprites, indexed by the squared normalised distance.
struct DiscProfiles {
  std::array<std::uint32_t, PROFILE_ENTRIES> soft{};  // sprite kind 1
  std::array<std::uint32_t, PROFILE_ENTRIES> glow{};  // sprite kind 4
};

DiscProfiles build_disc_profiles() {
  DiscProfiles p;
  for (int i = 0; i < 256; ++i) {
    const float d = std::sqrt(std::min((static_cast<float>(i) + 0.5f) / 256, 1.0f));
    p.soft[static_cast<std::size_t>(i)] = to_int<std::uint32_t>(256 * (1 - smoothstep(clamp01((d - 0.3f) / 0.7f))));
    const float e = std::max(1 - d * d, 0.0f);
    const float e3 = e * e * e;
    const float e8 = e3 * e3 * e * e;
    p.glow[static_cast<std::size_t>(i)] = to_int<std::uint32_t>(256 * (0.3f * e8 + 0.7f * e3));
  }
  return p;
}

const DiscProfiles& disc_profiles() {
  static const DiscProfiles profiles = build_disc_profiles();  // built once, thread-safe
  return profiles;
}

// An integer box in buffer pixels: first column and row inclusive, last exclusive.
struct IBox {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

std::int32_t floor_i(float v) { return to_int<std::int32_t>(std::floor(v)); }
std::int32_t ceil_i(float v) { return to_int<std::int32_t>(std::ceil(v)); }

std::uint64_t area(const Rect& r) {
  const std::int64_t w = std::max<std::int64_t>(0, std::int64_t{r.r} - r.l);
  const std::int64_t h = std::max<std::int64_t>(0, std::int64_t{r.b} - r.t);
  return static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
}

Rect unite(const Rect& a, const Rect& b) {
  return {std::min(a.l, b.l), std::min(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

// The buffer being drawn, its origin on the screen, and the rectangles drawn so far.
struct Target {
  std::uint32_t* px;
  std::int32_t w, h;
  std::int32_t ox, oy;
  RasterState& state;
  const DrawList& list;

  std::uint32_t& at(std::int32_t x, std::int32_t y) const {
    return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  }

  // Floors and ceils a float box given in buffer coordinates and clamps it to the buffer.
  IBox box(float l, float t, float r, float b) const {
    return {std::clamp(floor_i(l), 0, w), std::clamp(floor_i(t), 0, h), std::clamp(ceil_i(r), 0, w),
            std::clamp(ceil_i(b), 0, h)};
  }

  void record(const IBox& b) const {
    const Rect rc{b.x0 + ox, b.y0 + oy, b.x1 + ox, b.y1 + oy};
    std::vector<Rect>& drawn = state.drawn;
    if (!drawn.empty()) {
      const Rect u = unite(drawn.back(), rc);
      if (area(drawn.back()) + area(rc) + MERGE_SLACK >= area(u)) {
        drawn.back() = u;
        return;
      }
    }
    drawn.push_back(rc);
  }
};

// Rows [y0, y1) of a disc-like shape: the column range of the row at distance dy from the
// centre within radius squared r2, clipped to the box; false when the row is empty.
inline bool disc_row(const IBox& b, float cx, float dy, float r2, std::int32_t& c0, std::int32_t& c1) {
  const float rest = r2 - dy * dy;
  if (!(rest > 0)) return false;
  const float w = std::sqrt(rest) + 0.5f;
  c0 = std::max(b.x0, floor_i(cx - w));
  c1 = std::min(b.x1, ceil_i(cx + w));
  return c0 < c1;
}

void draw_soft_sprite(const Target& tg, const DrawCmd& cmd, const std::array<std::uint32_t, PROFILE_ENTRIES>& prof) {
  const float cx = cmd.v[0] - static_cast<float>(tg.ox);
  const float cy = cmd.v[1] - static_cast<float>(tg.oy);
  const float radius = cmd.v[2];
  const IBox b = tg.box(cx - (radius + 1), cy - (radius + 1), cx + radius + 1, cy + radius + 1);
  if (b.empty()) return;
  const std::uint32_t src = premultiplied_word(cmd.color);
  const std::uint32_t a8 = src >> 24;
  // The profile falls with the index: beyond the first `hi` entries the weighted source rounds to 0.
  std::uint32_t lo = 0, hi = PROFILE_ENTRIES;
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (prof[mid] * a8 >= 256) lo = mid + 1; else hi = mid;
  }
  const float r2 = static_cast<float>(lo) / 256 * radius * radius;
  const float inv = 256 / (radius * radius);
  for (std::int32_t y = b.y0; y < b.y1; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - cy;
    std::int32_t c0, c1;
    if (!disc_row(b, cx, dy, r2, c0, c1)) continue;
    for (std::int32_t x = c0; x < c1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx;
      const float index = (dx * dx + dy * dy) * inv;
      if (index < 256) blend_pixel(tg.at(x, y), src, prof[static_cast<std::uint32_t>(index)]);
    }
  }
  tg.record(b);
}

void draw_dot(const Target& tg, const DrawCmd& cmd) {
  const float cx = cmd.v[0] - static_cast<float>(tg.ox);
  const float cy = cmd.v[1] - static_cast<float>(tg.oy);
  const float radius = cmd.v[2];
  const IBox b = tg.box(cx - (radius + 1), cy - (radius + 1), cx + radius + 1, cy + radius + 1);
  if (b.empty()) return;
  const std::uint32_t src = premultiplied_word(cmd.color);
  const float outer = (radius + 0.5f) * (radius + 0.5f);
  const float inner = radius > 0.5f ? (radius - 0.5f) * (radius - 0.5f) : -1.0f;
  for (std::int32_t y = b.y0; y < b.y1; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - cy;
    std::int32_t c0, c1;
    if (!disc_row(b, cx, dy, outer, c0, c1)) continue;
    for (std::int32_t x = c0; x < c1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx;
      const float d2 = dx * dx + dy * dy;
      if (d2 >= outer) continue;
      blend_pixel(tg.at(x, y), src, d2 <= inner ? 256 : weight(clamp01(radius + 0.5f - std::sqrt(d2))));
    }
  }
  tg.record(b);
}

// Crystal and sparkle: the atlas cell's alpha, turned and scaled to the sprite.
void draw_atlas_sprite(const Target& tg, const DrawCmd& cmd) {
  const float cx = cmd.v[0] - static_cast<float>(tg.ox);
  const float cy = cmd.v[1] - static_cast<float>(tg.oy);
  const float radius = cmd.v[2];
  const IBox b = tg.box(cx - (radius + 1), cy - (radius + 1), cx + radius + 1, cy + radius + 1);
  if (b.empty()) return;
  const SpriteAtlas& atlas = sprite_atlas();
  const AtlasCell cell = atlas_cell(cmd.sub, atlas_size_class(radius));
  const float s = static_cast<float>(cell.side);
  const std::uint32_t src = premultiplied_word(cmd.color);
  const float r2 = 1.1f * radius * 1.1f * radius;
  const float lim = 1.2f * radius * radius;
  const float ca = std::cos(cmd.v[3]);
  const float sa = std::sin(cmd.v[3]);
  const float scale = (s / 2 - 1) / radius;
  const float mid = (s - 1) / 2;
  for (std::int32_t y = b.y0; y < b.y1; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - cy;
    std::int32_t c0, c1;
    if (!disc_row(b, cx, dy, r2, c0, c1)) continue;
    for (std::int32_t x = c0; x < c1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx;
      if (dx * dx + dy * dy > lim) continue;
      const float u = mid + (ca * dx + sa * dy) * scale;
      const float v = mid + (ca * dy - sa * dx) * scale;
      if (!(u >= 0 && v >= 0 && u < s - 1 && v < s - 1)) continue;
      const int iu = static_cast<int>(u);
      const int iv = static_cast<int>(v);
      const float fu = u - static_cast<float>(iu);
      const float fv = v - static_cast<float>(iv);
      const std::uint32_t* row = &atlas.pixels[static_cast<std::size_t>(cell.y + iv) * ATLAS_WIDTH + cell.x + iu];
      const float a00 = static_cast<float>(row[0] >> 24);
      const float a10 = static_cast<float>(row[1] >> 24);
      const float a01 = static_cast<float>(row[ATLAS_WIDTH] >> 24);
      const float a11 = static_cast<float>(row[ATLAS_WIDTH + 1] >> 24);
      const float top = a00 + (a10 - a00) * fu;
      const float bottom = a01 + (a11 - a01) * fu;
      blend_pixel(tg.at(x, y), src, weight((top + (bottom - top) * fv) / 255));
    }
  }
  tg.record(b);
}

// The ramp step of buffer row y in a strip from top to bottom.
std::uint32_t ramp_step(float top, float bottom, std::int32_t y) {
  const float at = std::min(bottom, std::max(top, static_cast<float>(y) + 0.5f));
  return std::min<std::uint32_t>(63, to_int<std::uint32_t>(64 / (bottom - top) * (at - top)));
}

float row_overlap(float top, float bottom, std::int32_t y) {
  return clamp01(std::min(bottom, static_cast<float>(y) + 1) - std::max(top, static_cast<float>(y)));
}

void draw_column(const Target& tg, const DrawCmd& cmd) {
  if (cmd.sub >= RAMPS) return;
  const float x = cmd.v[0] - static_cast<float>(tg.ox);
  const float top = cmd.v[2] - static_cast<float>(tg.oy);
  const float bottom = cmd.v[3] - static_cast<float>(tg.oy);
  if (bottom < top) return;
  const IBox b = tg.box(x, top, x + std::max(cmd.v[1], 1.0f), bottom);
  if (b.empty()) return;
  const auto& ramp = tg.state.ramps[cmd.sub];
  const float alpha = clamp_alpha(cmd.v[4]);
  for (std::int32_t y = b.y0; y < b.y1; ++y) {
    const std::uint32_t k = weight(row_overlap(top, bottom, y) * alpha);
    if (k == 0) continue;
    const std::uint32_t src = ramp[ramp_step(top, bottom, y)];
    std::uint32_t* row = &tg.at(0, y);
    for (std::int32_t px = b.x0; px < b.x1; ++px) blend_pixel(row[px], src, k);
  }
  tg.record(b);
}

bool span_visible(const Span& sp) { return sp.top < sp.bottom && sp.alpha > MIN_DRAWN_ALPHA; }

void draw_spans(const Target& tg, const DrawCmd& cmd) {
  const std::vector<Span>& spans = tg.list.spans;
  if (cmd.sub >= RAMPS || cmd.first > spans.size() || cmd.count > spans.size() - cmd.first) return;
  const Span* sp = spans.data() + cmd.first;
  float lo = 0, hi = 0;
  bool any = false;
  for (std::uint32_t i = 0; i < cmd.count; ++i) {
    if (!span_visible(sp[i])) continue;
    lo = any ? std::min(lo, sp[i].top) : sp[i].top;
    hi = any ? std::max(hi, sp[i].bottom) : sp[i].bottom;
    any = true;
  }
  if (!any) return;
  const float x = cmd.v[0] - static_cast<float>(tg.ox);
  const float oy = static_cast<float>(tg.oy);
  const IBox b = tg.box(x, lo - oy, x + static_cast<float>(cmd.count), hi - oy);
  if (b.empty()) return;
  const auto& ramp = tg.state.ramps[cmd.sub];
  const std::int64_t col0 = floor_i(x);
  for (std::uint32_t i = 0; i < cmd.count; ++i) {
    const std::int64_t col = col0 + i;
    if (col < 0 || col >= tg.w || !span_visible(sp[i])) continue;
    const float top = sp[i].top - oy;
    const float bottom = sp[i].bottom - oy;
    const float a = std::min(sp[i].alpha, 1.0f);
    const std::uint32_t full = weight(a);
    const std::int32_t y0 = std::max(0, floor_i(top));
    const std::int32_t y1 = std::min(tg.h, ceil_i(bottom));
    const float span64 = 64 / (bottom - top);
    for (std::int32_t y = y0; y < y1; ++y) {
      const float fy = static_cast<float>(y);
      const bool inside = fy >= top && fy + 1 <= bottom;
      const std::uint32_t k = inside ? full : weight(row_overlap(top, bottom, y) * a);
      const float at = std::min(bottom, std::max(top, fy + 0.5f));
      // at - top lies in [0, bottom - top], so the product is in [0, 64].
      const std::uint32_t step = std::min<std::uint32_t>(63, static_cast<std::uint32_t>(span64 * (at - top)));
      blend_pixel(tg.at(static_cast<std::int32_t>(col), y), ramp[step], k);
    }
  }
  tg.record(b);
}

void draw_line(const Target& tg, const DrawCmd& cmd) {
  const float ox = static_cast<float>(tg.ox);
  const float oy = static_cast<float>(tg.oy);
  const float x1 = cmd.v[0] - ox, y1 = cmd.v[1] - oy, x2 = cmd.v[2] - ox, y2 = cmd.v[3] - oy;
  const float width = cmd.v[4];
  const float h = width / 2;
  Color color = cmd.color;
  if (h < 0.5f) color.a = clamp_alpha(color.a) * width;  // thin: one pixel wide and fainter
  const float e = h < 0.5f ? 1.0f : h + 0.5f;
  const IBox b = tg.box(std::min(x1, x2) - h - 1, std::min(y1, y2) - h - 1, std::max(x1, x2) + h + 1,
                        std::max(y1, y2) + h + 1);
  if (b.empty()) return;
  const std::uint32_t src = premultiplied_word(color);
  const float dx = x2 - x1, dy = y2 - y1;
  const float len2 = dx * dx + dy * dy;
  const float len = std::sqrt(len2);
  // Shortcuts that cannot change a pixel: beyond these squared distances the coverage is surely
  // 0, within them surely 1, whatever the rounding of the square root.
  const float far2 = e * e * 1.0001f + 1e-6f;
  const float near2 = e > 1 ? (e - 1) * (e - 1) * 0.9999f : -1.0f;
  // Columns of a row that can be within e + 1 of the segment's line, when the line is not flat.
  const bool narrow = std::fabs(dy) > 0.01f * len;
  const float band = (e + 1) * len;
  for (std::int32_t y = b.y0; y < b.y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f - y1;
    std::int32_t c0 = b.x0, c1 = b.x1;
    if (narrow) {
      const float xa = (dx * py - band) / dy, xb = (dx * py + band) / dy;
      c0 = std::max(c0, floor_i(std::min(xa, xb) + x1 - 0.5f) - 1);
      c1 = std::min(c1, ceil_i(std::max(xa, xb) + x1 - 0.5f) + 2);
    }
    for (std::int32_t x = c0; x < c1; ++x) {
      const float px = static_cast<float>(x) + 0.5f - x1;
      const float t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0.0f;
      const float ex = px - t * dx, ey = py - t * dy;
      const float d2 = ex * ex + ey * ey;
      if (!(d2 < far2)) continue;
      blend_pixel(tg.at(x, y), src, d2 <= near2 ? 256 : weight(clamp01(e - std::sqrt(d2))));
    }
  }
  tg.record(b);
}

void draw_ellipse(const Target& tg, const DrawCmd& cmd) {
  const float cx = cmd.v[0] - static_cast<float>(tg.ox);
  const float cy = cmd.v[1] - static_cast<float>(tg.oy);
  const float rx = cmd.v[2], ry = cmd.v[3];
  const IBox b = tg.box(cx - (rx + 1), cy - (ry + 1), cx + rx + 1, cy + ry + 1);
  if (b.empty()) return;
  const float m = std::min(rx, ry);
  if (m > 0) {
    const float in = std::max((m - 0.5f) / m, 0.0f);
    const float inner = in * in;
    const float outer = ((m + 0.5f) / m) * ((m + 0.5f) / m);
    const std::uint32_t src = premultiplied_word(cmd.color);
    for (std::int32_t y = b.y0; y < b.y1; ++y) {
      const float qy = (static_cast<float>(y) + 0.5f - cy) / ry;
      for (std::int32_t x = b.x0; x < b.x1; ++x) {
        const float qx = (static_cast<float>(x) + 0.5f - cx) / rx;
        const float q = qx * qx + qy * qy;
        if (q >= outer) continue;
        blend_pixel(tg.at(x, y), src, q <= inner ? 256 : weight(clamp01((1 - std::sqrt(q)) * m + 0.5f)));
      }
    }
  }
  tg.record(b);
}

void draw_fill_rect(const Target& tg, const DrawCmd& cmd) {
  const float l = cmd.v[0] - static_cast<float>(tg.ox), r = cmd.v[2] - static_cast<float>(tg.ox);
  const float t = cmd.v[1] - static_cast<float>(tg.oy), bt = cmd.v[3] - static_cast<float>(tg.oy);
  const IBox b = tg.box(l, t, r, bt);
  if (b.empty()) return;
  const std::uint32_t src = premultiplied_word(cmd.color);
  for (std::int32_t y = b.y0; y < b.y1; ++y) {
    const float cy = row_overlap(t, bt, y);
    for (std::int32_t x = b.x0; x < b.x1; ++x) {
      const float cx = clamp01(std::min(r, static_cast<float>(x) + 1) - std::max(l, static_cast<float>(x)));
      blend_pixel(tg.at(x, y), src, weight(cx * cy));
    }
  }
  tg.record(b);
}

// A convex polygon as the intersection of its edges' half-planes; the coverage of a pixel is its
// centre's smallest signed distance from an edge, plus a half.
void draw_polygon(const Target& tg, const DrawCmd& cmd, bool erase) {
  const std::vector<Vec2>& points = tg.list.points;
  if (cmd.count == 0 || cmd.first > points.size() || cmd.count > points.size() - cmd.first) return;
  const Vec2* p = points.data() + cmd.first;
  const float ox = static_cast<float>(tg.ox), oy = static_cast<float>(tg.oy);
  float area2 = 0;
  float l = p[0].x, t = p[0].y, r = p[0].x, bt = p[0].y;
  for (std::uint32_t i = 0; i < cmd.count; ++i) {
    const Vec2& prev = p[i == 0 ? cmd.count - 1 : i - 1];
    area2 += prev.x * p[i].y - prev.y * p[i].x;
    l = std::min(l, p[i].x), t = std::min(t, p[i].y), r = std::max(r, p[i].x), bt = std::max(bt, p[i].y);
  }
  if (!(std::fabs(area2) >= 0.0001f)) return;
  const IBox b = tg.box(l - ox - 1, t - oy - 1, r - ox + 1, bt - oy + 1);
  if (b.empty()) return;

  struct Edge {
    float nx, ny, c;  // signed distance of (x, y) = nx x + ny y + c, positive inside
  };
  std::array<Edge, MAX_POLYGON_POINTS> edges;
  const std::uint32_t n = std::min(cmd.count, MAX_POLYGON_POINTS);
  const float sign = area2 > 0 ? 1.0f : -1.0f;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Vec2 a{p[i == 0 ? n - 1 : i - 1].x - ox, p[i == 0 ? n - 1 : i - 1].y - oy};
    const Vec2 c{p[i].x - ox, p[i].y - oy};
    const float dx = c.x - a.x, dy = c.y - a.y;
    const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.000001f);
    const float nx = -dy / len * sign, ny = dx / len * sign;
    edges[i] = {nx, ny, -(nx * a.x + ny * a.y)};
  }
  const std::uint32_t src = erase ? 0 : premultiplied_word(cmd.color);
  for (std::int32_t y = b.y0; y < b.y1; ++y) {
    const float fy = static_cast<float>(y) + 0.5f;
    for (std::int32_t x = b.x0; x < b.x1; ++x) {
      const float fx = static_cast<float>(x) + 0.5f;
      float v = edges[0].nx * fx + edges[0].ny * fy + edges[0].c;
      for (std::uint32_t i = 1; i < n && v >= -0.5f; ++i) v = std::min(v, edges[i].nx * fx + edges[i].ny * fy + edges[i].c);
      const float cov = clamp01(v + 0.5f);
      if (!(cov > 0)) continue;
      std::uint32_t& px = tg.at(x, y);
      const std::uint32_t k = weight(cov);
      if (!erase) {
        blend_pixel(px, src, k);
      } else if (k >= 256) {
        px = 0;
      } else {
        const std::uint32_t keep = 256 - k;
        px = (((px & 0x00FF00FFu) * keep >> 8) & 0x00FF00FFu) | (((px >> 8) & 0x00FF00FFu) * keep & 0xFF00FF00u);
      }
    }
  }
  tg.record(b);
}

void draw_command(const Target& tg, const DrawCmd& cmd) {
  switch (cmd.tag) {
    case DrawTag::Sprite:
      switch (static_cast<SpriteKind>(cmd.sub)) {
        case SpriteKind::SoftDisc: draw_soft_sprite(tg, cmd, disc_profiles().soft); break;
        case SpriteKind::Glow: draw_soft_sprite(tg, cmd, disc_profiles().glow); break;
        case SpriteKind::Dot: draw_dot(tg, cmd); break;
        case SpriteKind::Crystal:
        case SpriteKind::Sparkle: draw_atlas_sprite(tg, cmd); break;
      }
      break;
    case DrawTag::Column: draw_column(tg, cmd); break;
    case DrawTag::Spans: draw_spans(tg, cmd); break;
    case DrawTag::Polygon: draw_polygon(tg, cmd, false); break;
    case DrawTag::ErasePolygon: draw_polygon(tg, cmd, true); break;
    case DrawTag::Line: draw_line(tg, cmd); break;
    case DrawTag::Ellipse: draw_ellipse(tg, cmd); break;
    case DrawTag::FillRect: draw_fill_rect(tg, cmd); break;
  }
}

std::uint32_t ramp_word(std::uint8_t r, std::uint8_t g, std::uint8_t b, float opacity) {
  return premultiplied_word(rgba(r, g, b, opacity));
}

std::uint8_t truncated_channel(float v) { return static_cast<std::uint8_t>(std::clamp(to_int<std::int32_t>(v), 0, 255)); }

}  // namespace

RasterState new_raster_state() {
  RasterState st;
  for (int i = 0; i < RAMP_STEPS; ++i) {
    const float t = (static_cast<float>(i) + 0.5f) / RAMP_STEPS;
    const float s = t * t * (1.6f - 0.6f * t);
    st.ramps[0][i] = ramp_word(truncated_channel(240 - 34 * s), truncated_channel(245 - 29 * s),
                               truncated_channel(252 - 16 * s), 1);
    st.ramps[1][i] = ramp_word(255, 255, 255, (1 - t) * (1 - 0.4f * t));
    st.ramps[2][i] = ramp_word(140, 155, 182, 1);
    st.ramps[3][i] = ramp_word(42, 62, 110, (1 - t) * (1 - t));
  }
  return st;
}

void raster_cpu(RasterState& state, const DrawList& list, std::span<std::uint32_t> pixels, std::int32_t width,
                std::int32_t height, std::int32_t origin_x, std::int32_t origin_y) {
  if (width < 0 || height < 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return;
  }
  std::optional<Rect> changed;
  for (const Rect& rc : state.dirty) {
    const std::int32_t x0 = std::clamp(rc.l - origin_x, 0, width), x1 = std::clamp(rc.r - origin_x, 0, width);
    const std::int32_t y0 = std::clamp(rc.t - origin_y, 0, height), y1 = std::clamp(rc.b - origin_y, 0, height);
    if (x0 >= x1 || y0 >= y1) continue;
    for (std::int32_t y = y0; y < y1; ++y)
      std::memset(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x0], 0,
                  static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
    const Rect cleared{x0 + origin_x, y0 + origin_y, x1 + origin_x, y1 + origin_y};
    changed = changed ? unite(*changed, cleared) : cleared;
  }
  state.dirty.clear();
  state.drawn.clear();

  const Target tg{pixels.data(), width, height, origin_x, origin_y, state, list};
  for (const DrawCmd& cmd : list.cmds) draw_command(tg, cmd);

  for (const Rect& rc : state.drawn) changed = changed ? unite(*changed, rc) : rc;
  state.update_rect = changed;
  std::swap(state.dirty, state.drawn);
}

}  // namespace korvel
