#include "render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/raster_avx2.h"
#include "render/raster_kernels.h"
#include "render/raster_target.h"
#include "render/sprite_atlas.h"
#include "render/tile_pool.h"

namespace korvel {

namespace {

using namespace raster_detail;
constexpr std::uint32_t MERGE_SLACK = 48;  // pixels a merged dirty rectangle may waste
constexpr std::uint32_t MAX_POLYGON_POINTS = 16;
// A tile of 128 x 64 words is 32 KiB: it stays in the cache while its commands draw.
constexpr std::int32_t TILE_W = 128;
constexpr std::int32_t TILE_H = 64;
constexpr std::uint32_t PREFETCH_AHEAD = 4;  // commands of a tile fetched ahead of the one drawn

float smoothstep(float c) { return c * c * (3 - 2 * c); }

// The leading entries p with p * a8 >= 256, by binary search.
std::uint32_t profile_reach(const std::array<std::uint32_t, PROFILE_ENTRIES>& prof, std::uint32_t a8) {
  std::uint32_t lo = 0, hi = PROFILE_ENTRIES;
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (prof[mid] * a8 >= 256) lo = mid + 1; else hi = mid;
  }
  return lo;
}

DiscProfiles build_disc_profiles() {
  DiscProfiles p;
  for (int i = 0; i < 256; ++i) {
    const float d = std::sqrt(std::min((static_cast<float>(i) + 0.5f) / 256, 1.0f));
    p.soft.k[static_cast<std::size_t>(i)] = to_int<std::uint32_t>(256 * (1 - smoothstep(clamp01((d - 0.3f) / 0.7f))));
    const float e = std::max(1 - d * d, 0.0f);
    const float e3 = e * e * e;
    const float e8 = e3 * e3 * e * e;
    p.glow.k[static_cast<std::size_t>(i)] = to_int<std::uint32_t>(256 * (0.3f * e8 + 0.7f * e3));
  }
  for (std::uint32_t a8 = 0; a8 < 256; ++a8) {
    p.soft.reach[a8] = profile_reach(p.soft.k, a8);
    p.glow.reach[a8] = profile_reach(p.glow.k, a8);
  }
  return p;
}

const DiscProfiles& disc_profiles() {
  static const DiscProfiles profiles = build_disc_profiles();  // built once, thread-safe
  return profiles;
}

bool empty(const PixelBox& b) { return b.x0 >= b.x1 || b.y0 >= b.y1; }

PixelBox intersect(const PixelBox& a, const PixelBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

std::uint64_t area(const Rect& r) {
  const std::int64_t w = std::max<std::int64_t>(0, std::int64_t{r.r} - r.l);
  const std::int64_t h = std::max<std::int64_t>(0, std::int64_t{r.b} - r.t);
  return static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
}

// Floors and ceils a float box given in buffer coordinates and clamps it to the buffer.
PixelBox buffer_box(const Target& tg, float l, float t, float r, float b) {
  return {std::clamp(floor_i(l), 0, tg.w), std::clamp(floor_i(t), 0, tg.h), std::clamp(ceil_i(r), 0, tg.w),
          std::clamp(ceil_i(b), 0, tg.h)};
}

bool in_range(std::size_t size, std::uint32_t first, std::uint32_t count) {
  return first <= size && count <= size - first;
}

// Twice the signed area of a polygon; too small a value draws nothing.
float polygon_area2(const Vec2* p, std::uint32_t count) {
  float a = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Vec2& prev = p[i == 0 ? count - 1 : i - 1];
    a += prev.x * p[i].y - prev.y * p[i].x;
  }
  return a;
}

// The box a command draws into, clamped to the buffer; none when it draws nothing and records
// nothing (unknown kinds, references out of range, degenerate shapes, nothing visible).
std::optional<PixelBox> command_box(const Target& tg, const DrawCmd& cmd) {
  const float* v = cmd.v;
  switch (cmd.tag) {
    case DrawTag::Sprite: {
      if (cmd.sub >= SPRITE_KINDS) return std::nullopt;
      const float cx = tg.bx(v[0]), cy = tg.by(v[1]), e = v[2] + 1;
      return buffer_box(tg, cx - e, cy - e, cx + e, cy + e);
    }
    case DrawTag::Column:
      if (cmd.sub >= RAMPS || v[3] < v[2]) return std::nullopt;
      return buffer_box(tg, tg.bx(v[0]), tg.by(v[2]), tg.bx(v[0]) + std::max(v[1], 1.0f), tg.by(v[3]));
    case DrawTag::Spans: {
      const std::vector<Span>& spans = tg.list.spans;
      if (cmd.sub >= RAMPS || !in_range(spans.size(), cmd.first, cmd.count)) return std::nullopt;
      const Span* sp = spans.data() + cmd.first;
      float lo = 0, hi = 0;
      bool any = false;
      for (std::uint32_t i = 0; i < cmd.count; ++i) {
        if (!span_visible(sp[i])) continue;
        lo = any ? std::min(lo, sp[i].top) : sp[i].top;
        hi = any ? std::max(hi, sp[i].bottom) : sp[i].bottom;
        any = true;
      }
      if (!any) return std::nullopt;
      return buffer_box(tg, tg.bx(v[0]), tg.by(lo), tg.bx(v[0]) + static_cast<float>(cmd.count), tg.by(hi));
    }
    case DrawTag::Polygon:
    case DrawTag::ErasePolygon: {
      const std::vector<Vec2>& points = tg.list.points;
      if (cmd.count == 0 || !in_range(points.size(), cmd.first, cmd.count)) return std::nullopt;
      const Vec2* p = points.data() + cmd.first;
      if (!(std::fabs(polygon_area2(p, cmd.count)) >= 0.0001f)) return std::nullopt;
      float l = p[0].x, t = p[0].y, r = p[0].x, b = p[0].y;
      for (std::uint32_t i = 1; i < cmd.count; ++i) {
        l = std::min(l, p[i].x), t = std::min(t, p[i].y), r = std::max(r, p[i].x), b = std::max(b, p[i].y);
      }
      return buffer_box(tg, tg.bx(l) - 1, tg.by(t) - 1, tg.bx(r) + 1, tg.by(b) + 1);
    }
    case DrawTag::Line: {
      const float h = v[4] / 2;
      return buffer_box(tg, tg.bx(std::min(v[0], v[2])) - h - 1, tg.by(std::min(v[1], v[3])) - h - 1,
                    tg.bx(std::max(v[0], v[2])) + h + 1, tg.by(std::max(v[1], v[3])) + h + 1);
    }
    case DrawTag::Ellipse: {
      const float cx = tg.bx(v[0]), cy = tg.by(v[1]);
      return buffer_box(tg, cx - (v[2] + 1), cy - (v[3] + 1), cx + v[2] + 1, cy + v[3] + 1);
    }
    case DrawTag::FillRect:
      return buffer_box(tg, tg.bx(v[0]), tg.by(v[1]), tg.bx(v[2]), tg.by(v[3]));
  }
  return std::nullopt;
}

void draw_column(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  const float top = tg.by(cmd.v[2]);
  const float bottom = tg.by(cmd.v[3]);
  const auto& ramp = tg.state.ramps[cmd.sub];
  const float alpha = clamp_alpha(cmd.v[4]);
  const float span64 = 64 / (bottom - top);
  for (std::int32_t y = clip.y0; y < clip.y1; ++y) {
    const std::uint32_t k = weight(row_overlap(top, bottom, y) * alpha);
    if (k == 0) continue;
    const std::uint32_t src = ramp[ramp_step(span64, top, bottom, y)];
    std::uint32_t* row = tg.row(y);
    for (std::int32_t px = clip.x0; px < clip.x1; ++px) blend_pixel(row[px], src, k);
  }
}

void draw_ellipse(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  const float cx = tg.bx(cmd.v[0]), cy = tg.by(cmd.v[1]);
  const float rx = cmd.v[2], ry = cmd.v[3];
  const float m = std::min(rx, ry);
  if (!(m > 0)) return;
  const float in = std::max((m - 0.5f) / m, 0.0f);
  const float inner = in * in;
  const float outer = ((m + 0.5f) / m) * ((m + 0.5f) / m);
  const std::uint32_t src = premultiplied_word(cmd.color);
  for (std::int32_t y = clip.y0; y < clip.y1; ++y) {
    const float qy = (static_cast<float>(y) + 0.5f - cy) / ry;
    std::uint32_t* row = tg.row(y);
    for (std::int32_t x = clip.x0; x < clip.x1; ++x) {
      const float qx = (static_cast<float>(x) + 0.5f - cx) / rx;
      const float q = qx * qx + qy * qy;
      if (q >= outer) continue;
      blend_pixel(row[x], src, q <= inner ? 256 : weight(clamp01((1 - std::sqrt(q)) * m + 0.5f)));
    }
  }
}

void draw_fill_rect(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  const float l = tg.bx(cmd.v[0]), r = tg.bx(cmd.v[2]);
  const float t = tg.by(cmd.v[1]), b = tg.by(cmd.v[3]);
  const std::uint32_t src = premultiplied_word(cmd.color);
  for (std::int32_t y = clip.y0; y < clip.y1; ++y) {
    const float cy = row_overlap(t, b, y);
    std::uint32_t* row = tg.row(y);
    for (std::int32_t x = clip.x0; x < clip.x1; ++x) {
      const float cx = clamp01(std::min(r, static_cast<float>(x) + 1) - std::max(l, static_cast<float>(x)));
      blend_pixel(row[x], src, weight(cx * cy));
    }
  }
}

// A convex polygon as the intersection of its edges' half-planes; the coverage of a pixel is its
// centre's smallest signed distance from an edge, plus a half.
void draw_polygon(const Target& tg, const DrawCmd& cmd, const PixelBox& clip, bool erase) {
  const Vec2* p = tg.list.points.data() + cmd.first;
  const float sign = polygon_area2(p, cmd.count) > 0 ? 1.0f : -1.0f;
  struct Edge {
    float nx, ny, c;  // signed distance of (x, y) = nx x + ny y + c, positive inside
  };
  std::array<Edge, MAX_POLYGON_POINTS> edges;
  const std::uint32_t n = std::min(cmd.count, MAX_POLYGON_POINTS);
  for (std::uint32_t i = 0; i < n; ++i) {
    const Vec2& from = p[i == 0 ? n - 1 : i - 1];
    const float ax = tg.bx(from.x), ay = tg.by(from.y);
    const float dx = tg.bx(p[i].x) - ax, dy = tg.by(p[i].y) - ay;
    const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.000001f);
    const float nx = -dy / len * sign, ny = dx / len * sign;
    edges[i] = {nx, ny, -(nx * ax + ny * ay)};
  }
  const std::uint32_t src = erase ? 0 : premultiplied_word(cmd.color);
  for (std::int32_t y = clip.y0; y < clip.y1; ++y) {
    const float fy = static_cast<float>(y) + 0.5f;
    std::uint32_t* row = tg.row(y);
    for (std::int32_t x = clip.x0; x < clip.x1; ++x) {
      const float fx = static_cast<float>(x) + 0.5f;
      float v = edges[0].nx * fx + edges[0].ny * fy + edges[0].c;
      for (std::uint32_t i = 1; i < n && v >= -0.5f; ++i) v = std::min(v, edges[i].nx * fx + edges[i].ny * fy + edges[i].c);
      const float cov = clamp01(v + 0.5f);
      if (!(cov > 0)) continue;
      std::uint32_t& px = row[x];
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
}

void draw_command(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  switch (cmd.tag) {
    case DrawTag::Sprite:
    case DrawTag::Line:
    case DrawTag::Spans:
      switch (tg.state.kernels) {
        case RasterKernels::Scalar: draw_lane_command<NoLanes>(tg, cmd, clip); break;
#if defined(__SSE2__)
        case RasterKernels::Sse2: draw_lane_command<Lanes4>(tg, cmd, clip); break;
#endif
        case RasterKernels::Avx2: draw_lane_command_avx2(tg, cmd, clip); break;
        default: draw_lane_command<NoLanes>(tg, cmd, clip); break;
      }
      break;
    case DrawTag::Column: draw_column(tg, cmd, clip); break;
    case DrawTag::Polygon: draw_polygon(tg, cmd, clip, false); break;
    case DrawTag::ErasePolygon: draw_polygon(tg, cmd, clip, true); break;
    case DrawTag::Ellipse: draw_ellipse(tg, cmd, clip); break;
    case DrawTag::FillRect: draw_fill_rect(tg, cmd, clip); break;
  }
}

// Appends a drawn box to the call's rectangles, merged into the last one when the union wastes
// at most MERGE_SLACK pixels.
void record(std::vector<Rect>& drawn, const Rect& rc) {
  if (!drawn.empty()) {
    const Rect u = unite(drawn.back(), rc);
    if (area(drawn.back()) + area(rc) + MERGE_SLACK >= area(u)) {
      drawn.back() = u;
      return;
    }
  }
  drawn.push_back(rc);
}

// Zeroes n words (a row of a rectangle in a tile): rows are short, so the stores are written
// out, the last group overlapping the one before it. The empty statements hide the addresses
// from the compiler, which would otherwise turn the loops into a string store whose start-up
// costs more than the row.
inline void clear_words(std::uint32_t* p, std::int32_t n) {
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i zero = _mm_setzero_si128();
    std::int32_t i = 0;
    for (; i + 8 < n; i += 8) {
      std::uint32_t* q = p + i;
      asm("" : "+r"(q));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 4), zero);
    }
    if (i + 4 < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), zero);
    return;
  }
#endif
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint32_t* q = p + i;
    asm("" : "+r"(q));
    *q = 0;
  }
}

// Clears the parts of `rects` inside a tile, rectangle by rectangle. Where
// they overlap, a pixel is cleared twice, in the cache: that costs less than sorting out the
// overlaps first.
void clear_tile(const Target& tg, const PixelBox& tile, std::span<const PixelBox> rects) {
  const std::size_t stride = static_cast<std::size_t>(tg.w);
  for (const PixelBox& r : rects) {
    const PixelBox c = intersect(r, tile);
    std::uint32_t* p = tg.row(c.y0) + c.x0;
    for (std::int32_t y = c.y0; y < c.y1; ++y, p += stride) clear_words(p, c.x1 - c.x0);
  }
}

// Sorts entries into the tiles their boxes touch, keeping their order within each tile (a
// counting sort into `start` and `items`).
template <class T, class BoxOf>
void bin_boxes(const std::vector<T>& entries, BoxOf box_of, std::int32_t tiles_x, std::int32_t tiles_y,
               std::vector<std::uint32_t>& start, std::vector<T>& items) {
  const std::size_t tiles = static_cast<std::size_t>(tiles_x) * static_cast<std::size_t>(tiles_y);
  start.assign(tiles + 1, 0);
  // The boxes lie in the buffer and are not empty: their tiles are found by shifts.
  auto each_tile = [&](const PixelBox& b, auto f) {
    const std::size_t tx0 = static_cast<std::uint32_t>(b.x0) / TILE_W, tx1 = static_cast<std::uint32_t>(b.x1 - 1) / TILE_W;
    const std::size_t ty0 = static_cast<std::uint32_t>(b.y0) / TILE_H, ty1 = static_cast<std::uint32_t>(b.y1 - 1) / TILE_H;
    const std::size_t across = static_cast<std::size_t>(tiles_x);
    if (tx0 == tx1 && ty0 == ty1) {  // most boxes
      f(ty0 * across + tx0);
      return;
    }
    for (std::size_t ty = ty0, row = ty0 * across; ty <= ty1; ++ty, row += across)
      for (std::size_t tx = tx0; tx <= tx1; ++tx) f(row + tx);
  };
  for (const T& e : entries) each_tile(box_of(e), [&](std::size_t t) { ++start[t + 1]; });
  for (std::size_t t = 0; t < tiles; ++t) start[t + 1] += start[t];
  items.resize(start[tiles]);
  // `start[t]` runs ahead while filling and is put back afterwards.
  for (const T& e : entries) each_tile(box_of(e), [&](std::size_t t) { items[start[t]++] = e; });
  for (std::size_t t = tiles; t > 0; --t) start[t] = start[t - 1];
  start[0] = 0;
}

std::uint32_t ramp_word(std::uint8_t r, std::uint8_t g, std::uint8_t b, float opacity) {
  return premultiplied_word(rgba(r, g, b, opacity));
}

std::uint8_t truncated_channel(float v) { return static_cast<std::uint8_t>(std::clamp(to_int<std::int32_t>(v), 0, 255)); }

// One round of a 64-bit hash over words; four lanes of it run side by side.
inline std::uint64_t hash_round(std::uint64_t acc, std::uint64_t word) {
  acc += word * 0xC2B2AE3D27D4EB4FULL;
  acc = (acc << 31) | (acc >> 33);
  return acc * 0x9E3779B97F4A7C15ULL;
}

inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Bytes without padding, eight at a time into the lanes, the last few as one word.
void hash_bytes(std::array<std::uint64_t, 4>& acc, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (std::size_t k = 0; k < 4; ++k) acc[k] = hash_round(acc[k], load_word(p + i + 8 * k));
  for (std::size_t k = 0; i + 8 <= n; i += 8, ++k) acc[k] = hash_round(acc[k], load_word(p + i));
  std::uint64_t rest = 0;
  std::memcpy(&rest, p + i, n - i);
  acc[0] = hash_round(acc[0], rest ^ n);
}

// A command's fields from v to color.a lie side by side without padding; tag, sub and the
// colour's bytes are taken one by one. Their bits, not their values: two lists that hash alike
// draw alike (-0 and 0 differ, so do NaNs of other bits).
static_assert(offsetof(DrawCmd, v) == 4 && offsetof(DrawCmd, first) == 24 && offsetof(DrawCmd, count) == 28 &&
              offsetof(DrawCmd, color) == 32 && offsetof(Color, a) == 0);
// Points and spans are floats without padding: their bytes are their bits.
static_assert(sizeof(Vec2) == 2 * sizeof(float) && sizeof(Span) == 3 * sizeof(float));

std::uint64_t list_hash(const DrawList& list) {
  std::array<std::uint64_t, 4> acc{0x9E3779B97F4A7C15ULL, 0xBF58476D1CE4E5B9ULL, 0x94D049BB133111EBULL, 0x2545F4914F6CDD1DULL};
  for (const DrawCmd& c : list.cmds) {
    const auto* v = reinterpret_cast<const unsigned char*>(&c) + offsetof(DrawCmd, v);
    const std::uint64_t bytes = std::uint64_t{static_cast<std::uint8_t>(c.tag)} | std::uint64_t{c.sub} << 8 |
                                std::uint64_t{c.color.r} << 16 | std::uint64_t{c.color.g} << 24 |
                                std::uint64_t{c.color.b} << 32;
    acc[0] = hash_round(acc[0], load_word(v) ^ bytes);
    acc[1] = hash_round(acc[1], load_word(v + 8));
    acc[2] = hash_round(acc[2], load_word(v + 16));
    acc[3] = hash_round(acc[3], load_word(v + 24));
  }
  if (!list.points.empty()) hash_bytes(acc, list.points.data(), list.points.size() * sizeof(Vec2));
  if (!list.spans.empty()) hash_bytes(acc, list.spans.data(), list.spans.size() * sizeof(Span));
  std::uint64_t h = acc[0] ^ hash_round(acc[1], acc[2]) ^ hash_round(acc[3], list.cmds.size());
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return h;
}

// True when this call may leave the pixels as they are: it repeats the last call (the same list,
// to the bit, on the same buffer), and that one repeated the call before it. The last call's
// rectangles are then exactly what this one would clear and record again, and the last call drew
// them over pixels it had cleared itself, so they already hold what this call would draw. (A
// first repeat is drawn: the pixels under its rectangles may have held whatever the buffer
// started with.) Otherwise the list's hash is kept for the next call to compare with.
bool repeats_last_call(RasterLast& last, const DrawList& list, const std::uint32_t* px, std::int32_t w,
                       std::int32_t h, std::int32_t ox, std::int32_t oy) {
  const std::uint64_t hash = list_hash(list);
  const bool same_target = last.valid && last.px == px && last.w == w && last.h == h && last.ox == ox && last.oy == oy;
  if (same_target && last.cmds == list.cmds.size() && last.points == list.points.size() &&
      last.spans == list.spans.size() && last.hash == hash) {
    if (last.settled) return true;
    last.settled = true;
    return false;
  }
  last.hash = hash;
  last.cmds = list.cmds.size(), last.points = list.points.size(), last.spans = list.spans.size();
  last.px = px, last.w = w, last.h = h, last.ox = ox, last.oy = oy;
  last.valid = true;
  last.settled = false;
  return false;
}

// What the tiles of one call share.
struct TileCall {
  const Target& tg;
  const RasterBins& bins;
  const DrawList& list;
  std::int32_t tiles_x;
};

// Clears a tile's part of the last call's rectangles, then draws the tile's commands in list order.
void draw_tile(const TileCall& c, std::size_t t, const PixelBox& tile) {
  const RasterBins& bins = c.bins;
  clear_tile(c.tg, tile, std::span(bins.clear_items).subspan(bins.clear_start[t], bins.clear_start[t + 1] - bins.clear_start[t]));
  const std::uint32_t end = bins.start[t + 1];
  for (std::uint32_t k = bins.start[t]; k < end; ++k) {
    // A tile's commands lie far apart in the list: the next ones are fetched ahead.
    if (k + PREFETCH_AHEAD < end) __builtin_prefetch(&c.list.cmds[bins.items[k + PREFETCH_AHEAD].cmd]);
    const BinnedCmd& e = bins.items[k];
    draw_command(c.tg, c.list.cmds[e.cmd], intersect(e.box, tile));
  }
}

// The tiles of one busy row of tiles, left to right. A group of lanes may run past its tile's
// right edge, writing back what it read there, so two tiles of one row are never drawn side by
// side; rows share no pixel.
void draw_busy_row(void* context, std::uint32_t index) {
  const TileCall& c = *static_cast<const TileCall*>(context);
  const RasterBins& bins = c.bins;
  const std::int32_t ty = static_cast<std::int32_t>(bins.busy[index]);
  const std::size_t row = static_cast<std::size_t>(ty) * static_cast<std::size_t>(c.tiles_x);
  for (std::int32_t tx = 0; tx < c.tiles_x; ++tx) {
    const std::size_t t = row + static_cast<std::size_t>(tx);
    if (bins.start[t] == bins.start[t + 1] && bins.clear_start[t] == bins.clear_start[t + 1]) continue;
    draw_tile(c, t, {tx * TILE_W, ty * TILE_H, std::min(c.tg.w, (tx + 1) * TILE_W), std::min(c.tg.h, (ty + 1) * TILE_H)});
  }
}

}  // namespace

RasterKernels best_raster_kernels() {
#if defined(__SSE2__)
#if defined(__GNUC__) && defined(__x86_64__)
  __builtin_cpu_init();  // may run before the library's own constructor has
  if (avx2_kernels_built() && __builtin_cpu_supports("avx2")) return RasterKernels::Avx2;
#endif
  return RasterKernels::Sse2;
#else
  return RasterKernels::Scalar;
#endif
}

RasterState new_raster_state() {
  RasterState st;
  st.kernels = best_raster_kernels();
  // Room for as many commands as a new draw list holds, so that the call's lists do not grow
  // while the snow thickens: each holds at most one entry a command, bar the few boxes that
  // straddle tiles.
  for (std::vector<Rect>* v : {&st.dirty, &st.drawn}) v->reserve(DRAW_CMDS_ROOM);
  for (std::vector<PixelBox>* v : {&st.bins.clear, &st.bins.clear_items}) v->reserve(DRAW_CMDS_ROOM);
  for (std::vector<BinnedCmd>* v : {&st.bins.drawn, &st.bins.items}) v->reserve(DRAW_CMDS_ROOM);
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
  if (repeats_last_call(state.last, list, pixels.data(), width, height, origin_x, origin_y)) {
    // What the steps below would do, less the pixel work: every rectangle of the last call is
    // cleared and drawn again as it was, and recorded again.
    std::optional<Rect> changed;
    for (const Rect& rc : state.dirty) changed = changed ? unite(*changed, rc) : rc;
    state.update_rect = changed;
    state.drawn.assign(state.dirty.begin(), state.dirty.end());
    return;
  }
  RasterBins& bins = state.bins;
  const std::int32_t lane_end = state.kernels == RasterKernels::Scalar ? 0 : width;
  const Target tg{pixels.data(), width, height, origin_x, origin_y, lane_end, state, list, disc_profiles(), sprite_atlas()};

  // What the last call drew is cleared; its union is part of this call's change.
  std::optional<Rect> changed;
  bins.clear.clear();
  for (const Rect& rc : state.dirty) {
    const PixelBox b{std::clamp(rc.l - origin_x, 0, width), std::clamp(rc.t - origin_y, 0, height),
                     std::clamp(rc.r - origin_x, 0, width), std::clamp(rc.b - origin_y, 0, height)};
    if (empty(b)) continue;
    bins.clear.push_back(b);
    const Rect cleared{b.x0 + origin_x, b.y0 + origin_y, b.x1 + origin_x, b.y1 + origin_y};
    changed = changed ? unite(*changed, cleared) : cleared;
  }
  state.dirty.clear();
  state.drawn.clear();

  // Every command's box, in list order: the rectangles of this call.
  bins.drawn.clear();
  for (std::uint32_t i = 0; i < list.cmds.size(); ++i) {
    const std::optional<PixelBox> b = command_box(tg, list.cmds[i]);
    if (!b || empty(*b)) continue;
    bins.drawn.push_back({*b, i});
    record(state.drawn, Rect{b->x0 + origin_x, b->y0 + origin_y, b->x1 + origin_x, b->y1 + origin_y});
  }

  // Tile by tile: clear, then draw the tile's commands in list order; only the rows of tiles
  // with work, side by side when the state has a pool.
  if (!bins.clear.empty() || !bins.drawn.empty()) {
    const std::int32_t tiles_x = (width + TILE_W - 1) / TILE_W, tiles_y = (height + TILE_H - 1) / TILE_H;
    bin_boxes(bins.clear, [](const PixelBox& b) { return b; }, tiles_x, tiles_y, bins.clear_start, bins.clear_items);
    bin_boxes(bins.drawn, [](const BinnedCmd& c) { return c.box; }, tiles_x, tiles_y, bins.start, bins.items);
    bins.busy.reserve(static_cast<std::size_t>(tiles_y));
    bins.busy.clear();
    for (std::int32_t ty = 0; ty < tiles_y; ++ty) {
      const std::size_t first = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tiles_x), last = first + static_cast<std::size_t>(tiles_x);
      if (bins.start[first] != bins.start[last] || bins.clear_start[first] != bins.clear_start[last])
        bins.busy.push_back(static_cast<std::uint32_t>(ty));
    }
    TileCall call{tg, bins, list, tiles_x};
    const std::size_t entries = bins.items.size() + bins.clear_items.size();
    const unsigned threads = state.pool ? tile_threads_for_call(entries, state.pool->helpers()) : 1;
    if (threads > 1) {
      state.pool->run(TileJob{draw_busy_row, &call, static_cast<std::uint32_t>(bins.busy.size())}, threads);
    } else {
      for (std::uint32_t i = 0; i < bins.busy.size(); ++i) draw_busy_row(&call, i);
    }
  }

  for (const Rect& rc : state.drawn) changed = changed ? unite(*changed, rc) : rc;
  state.update_rect = changed;
  std::swap(state.dirty, state.drawn);
}

}  // namespace korvel
