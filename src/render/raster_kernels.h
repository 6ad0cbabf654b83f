// The rasteriser's sprite, line and span kernels, written once over a set of lanes: NoLanes (one
// pixel at a time: the reference), Lanes4 (SSE2) and, in its own translation unit built for AVX2,
// Lanes8. A group of lanes does the very arithmetic of the one-pixel rule, lane by lane, so every
// set of lanes gives the same pixels. Every name here has internal linkage: each translation unit
// compiles its own copy for its own instruction set, and no copy can stand in for another's.
// Include raster_target.h and the standard headers before this one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/raster_target.h"

namespace korvel::raster_detail {
namespace {

// Coverage 0..1 (never NaN) as the 0..256 weight of the pixel write.
inline std::uint32_t weight(float c) { return static_cast<std::uint32_t>(c * 256); }

// floor and ceil to an integer, saturated, NaN as 0. Inline for the usual range: without SSE4.1
// the library's floor is a call, and the shapes take two per row.
constexpr float INLINE_ROUNDING_LIMIT = 2.0e9f;
inline std::int32_t floor_i(float v) {
  if (v > -INLINE_ROUNDING_LIMIT && v < INLINE_ROUNDING_LIMIT) {
    const std::int32_t i = static_cast<std::int32_t>(v);
    return i - (static_cast<float>(i) > v ? 1 : 0);
  }
  return to_int<std::int32_t>(std::floor(v));
}
inline std::int32_t ceil_i(float v) {
  if (v > -INLINE_ROUNDING_LIMIT && v < INLINE_ROUNDING_LIMIT) {
    const std::int32_t i = static_cast<std::int32_t>(v);
    return i + (static_cast<float>(i) < v ? 1 : 0);
  }
  return to_int<std::int32_t>(std::ceil(v));
}

// Below, every draw function writes only inside `clip`: the command's box cut to one tile.
// What a pixel gets depends on the pixel and the command alone, never on the clip.

// The columns of a row of a disc-like shape at distance dy from the centre within radius
// squared r2, cut to the clip; false when the row is empty. Only the pixels whose centres lie
// within the disc's chord plus `margin` are visited: those beyond draw nothing. (The shapes visit
// a pixel more on either side, where their coverage is surely 0.)
inline bool disc_row(const PixelBox& c, float cx, float dy, float r2, float margin, std::int32_t& c0,
                     std::int32_t& c1) {
  const float rest = r2 - dy * dy;
  if (!(rest > 0)) return false;
  const float w = std::sqrt(rest) + margin;
  c0 = std::max(c.x0, ceil_i(cx - 0.5f - w));
  c1 = std::min(c.x1 - 1, floor_i(cx - 0.5f + w)) + 1;  // the saturated floor may be the largest int
  return c0 < c1;
}

// A margin for disc_row that holds every pixel a disc of radius squared r2 touches: far more
// than the rounding of the squared distances (relative to the radius), far less than a pixel.
inline float disc_margin(float r2) { return 0.05f + 0.01f * std::sqrt(r2); }

// One pixel at a time: the lane loops below are left out.
struct NoLanes {
  static constexpr std::int32_t N = 0;
  using S = int;
  static S source(std::uint32_t) { return 0; }
};

#if defined(__SSE2__)
// Four pixels in 32-bit float and integer lanes, blended in 16-bit lanes.
struct Lanes4 {
  static constexpr std::int32_t N = 4;
  using F = __m128;
  using I = __m128i;
  using S = __m128i;  // a source word as 16-bit channels, repeated for two pixels

  static F f(float v) { return _mm_set1_ps(v); }
  static I i(std::int32_t v) { return _mm_set1_epi32(v); }
  // The pixel indices x .. x + 3 as floats; stepping them by 4 stays exact (far below 2^24).
  static F columns(std::int32_t x) { return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0))); }
  // All ones in the lanes of pixels x .. x + 3 that lie before `end`. A row's last group may run
  // past its end while it stays inside the buffer: those lanes get weight 0, which writes back
  // the pixel as it was.
  static I before(std::int32_t x, std::int32_t end) {
    return _mm_cmplt_epi32(_mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0)), _mm_set1_epi32(end));
  }
  static F add(F a, F b) { return _mm_add_ps(a, b); }
  static F sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F div(F a, F b) { return _mm_div_ps(a, b); }
  static F sqrt(F a) { return _mm_sqrt_ps(a); }
  // clamp01 lane by lane: MAXPS gives its second operand for a NaN, so NaN becomes 0.
  static F clamp01(F v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1)); }
  static I weight(F c) { return _mm_cvttps_epi32(_mm_mul_ps(c, _mm_set1_ps(256))); }
  static I lt(F a, F b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }
  static I le(F a, F b) { return _mm_castps_si128(_mm_cmple_ps(a, b)); }
  static I ge(F a, F b) { return _mm_castps_si128(_mm_cmpge_ps(a, b)); }
  static I ngt(F a, F b) { return _mm_castps_si128(_mm_cmpngt_ps(a, b)); }
  static I and_(I a, I b) { return _mm_and_si128(a, b); }
  static I andnot(I a, I b) { return _mm_andnot_si128(a, b); }  // b without a
  static I or_(I a, I b) { return _mm_or_si128(a, b); }
  static bool none(I m) { return _mm_movemask_epi8(m) == 0; }
  static I trunc(F v) { return _mm_cvttps_epi32(v); }
  static F to_float(I v) { return _mm_cvtepi32_ps(v); }
  static I alpha_byte(I words) { return _mm_srli_epi32(words, 24); }
  // u + v * ATLAS_WIDTH for small non-negative lanes: the 16-bit multiply-add of v's low half.
  static I atlas_offset(I u, I v) { return _mm_add_epi32(u, _mm_madd_epi16(v, _mm_set1_epi32(ATLAS_WIDTH))); }
  static I lookup(const std::uint32_t* table, I at) {
    alignas(16) std::int32_t o[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(o), at);
    return _mm_set_epi32(static_cast<std::int32_t>(table[o[3]]), static_cast<std::int32_t>(table[o[2]]),
                         static_cast<std::int32_t>(table[o[1]]), static_cast<std::int32_t>(table[o[0]]));
  }
  static I lt_i(I a, I b) { return _mm_cmplt_epi32(a, b); }
  static I add_i(I a, I b) { return _mm_add_epi32(a, b); }
  static I sub_i(I a, I b) { return _mm_sub_epi32(a, b); }
  static I select(I m, I a, I b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }  // m ? a : b
  static F as_float(I m) { return _mm_castsi128_ps(m); }
  static F and_f(F a, F m) { return _mm_and_ps(a, m); }
  static void store(std::int32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static F min(F a, F b) { return _mm_min_ps(a, b); }  // a < b ? a : b, as std::min(b, a)
  static F max(F a, F b) { return _mm_max_ps(a, b); }  // a > b ? a : b, as std::max(b, a)
  static F load(const float* p) { return _mm_loadu_ps(p); }
  static I load(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static S source(std::uint32_t src) {
    return _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<std::int32_t>(src)), _mm_setzero_si128());
  }
  // The tops, bottoms and alphas of four strips side by side in memory (three floats each),
  // taken apart by shuffles: no store of single lanes that a wide load would then wait for.
  static void load_spans(const float* p, F& top, F& bottom, F& alpha) {
    const F m0 = _mm_loadu_ps(p), m1 = _mm_loadu_ps(p + 4), m2 = _mm_loadu_ps(p + 8);  // t0 b0 a0 t1, b1 a1 t2 b2, ...
    top = _mm_shuffle_ps(m0, _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(0, 1, 0, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    bottom = _mm_shuffle_ps(_mm_shuffle_ps(m0, m1, _MM_SHUFFLE(0, 0, 0, 1)), _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(0, 2, 0, 3)),
                            _MM_SHUFFLE(2, 0, 2, 0));
    alpha = _mm_shuffle_ps(_mm_shuffle_ps(m0, m1, _MM_SHUFFLE(0, 1, 0, 2)), _mm_shuffle_ps(m2, m2, _MM_SHUFFLE(0, 3, 0, 0)),
                           _MM_SHUFFLE(2, 0, 2, 0));
  }
  // blend_pixel for four pixels with weights k (0..256): each channel of the scaled source is
  // (c * k) >> 8 and each channel of the pixel is scaled by 256 less the scaled source's alpha,
  // in 16-bit lanes; the two are added as words, as the scalar rule adds them. Four weights of 0
  // leave the pixels as they are and are skipped.
  static void blend(std::uint32_t* dst, S src16, I k) { blend(dst, src16, src16, k); }
  // The same with a source word of each pixel's own.
  static void blend_each(std::uint32_t* dst, I src, I k) {
    blend(dst, _mm_unpacklo_epi8(src, _mm_setzero_si128()), _mm_unpackhi_epi8(src, _mm_setzero_si128()), k);
  }
  // The sources of pixels 0-1 and 2-3 as 16-bit channels.
  static void blend(std::uint32_t* dst, S src_lo, S src_hi, I k) {
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(k, zero)) == 0xFFFF) return;
    const __m128i pairs = _mm_or_si128(k, _mm_slli_epi32(k, 16));
    const __m128i klo = _mm_unpacklo_epi32(pairs, pairs), khi = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i slo = _mm_srli_epi16(_mm_mullo_epi16(src_lo, klo), 8);
    const __m128i shi = _mm_srli_epi16(_mm_mullo_epi16(src_hi, khi), 8);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i ilo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF));
    const __m128i ihi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i dlo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ilo), 8);
    const __m128i dhi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ihi), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_add_epi32(_mm_packus_epi16(slo, shi), _mm_packus_epi16(dlo, dhi)));
  }
};
#endif

// The columns of a row of a disc-like shape to visit (see disc_row). When the clip is at most
// one group wide, the group covers the whole clip and the row needs no square root: only rows
// that miss the disc are left out (the pixels beyond the chord get nothing either way).
template <class L>
inline bool shape_row(const Target& tg, const PixelBox& c, float cx, float dy, float r2, float margin,
                      std::int32_t& c0, std::int32_t& c1) {
  if constexpr (L::N > 0) {
    if (c.x1 - c.x0 <= L::N && c.x0 + L::N <= tg.lane_end) {
      c0 = c.x0, c1 = c.x1;
      return r2 - dy * dy > 0;
    }
  }
  return disc_row(c, cx, dy, r2, margin, c0, c1);
}

// The lanes' columns start at c0 and step by N; a group runs while it starts before c1 and fits
// in the buffer (lane_end is 0 when the kernels go one pixel at a time), its lanes past c1 cut.
template <class L>
inline bool group_fits(const Target& tg, std::int32_t x, std::int32_t c1) {
  return x < c1 && x + L::N <= tg.lane_end;
}

// A clip of at most 16 columns drawn as a fixed number of groups on every row: the groups'
// offsets from the centre, their squares and the lanes inside the clip are the same on every
// row, so they are taken once, and a row has neither a square root nor a varying trip count.
// The lanes outside the shape get nothing, as the row ranges of the other path would leave them.
inline constexpr std::int32_t NARROW_COLUMNS = 16;

template <class L>
struct Narrow {
  static constexpr std::int32_t MAX = L::N > 0 ? NARROW_COLUMNS / L::N : 1;
  std::int32_t groups = 0;
  typename L::F dx[MAX];
  typename L::F dx2[MAX];
  typename L::I in[MAX];
};

// Whether the clip can be drawn by Narrow groups: they must fit in the buffer's rows.
template <class L>
inline bool narrow_fits(const Target& tg, const PixelBox& c) {
  return L::N > 0 && c.x1 - c.x0 <= NARROW_COLUMNS && c.x0 + NARROW_COLUMNS <= tg.lane_end;
}

template <class L>
inline Narrow<L> narrow_groups(const PixelBox& c, float cx) {
  Narrow<L> n;
  if constexpr (L::N > 0) {
    n.groups = (c.x1 - c.x0 + L::N - 1) / L::N;
    auto cols = L::columns(c.x0);
    for (std::int32_t g = 0; g < n.groups; ++g, cols = L::add(cols, L::f(L::N))) {
      n.dx[g] = L::sub(L::add(cols, L::f(0.5f)), L::f(cx));
      n.dx2[g] = L::mul(n.dx[g], n.dx[g]);
      n.in[g] = L::before(c.x0 + g * L::N, c.x1);
    }
  }
  return n;
}

// Draws a disc-like shape of radius squared r2 (no pixel beyond it gets anything) row by row:
// `group(p, dx, dx2, dy, lanes)` blends the lanes `lanes` of the group of pixels at p, whose
// offsets from the centre are dx (squared dx2) on the row at dy; `pixel(p, dx, dy)` blends one
// pixel. Both are the same rule, the one lane by lane.
template <class L, class Group, class Pixel>
inline void disc_shape(const Target& tg, const PixelBox& box, float cx, float cy, float r2, Group group, Pixel pixel) {
  // The command's box holds the whole sprite with room to spare, and a soft sprite's reach may
  // be far less than its radius: only the rows and columns whose centres can lie within the
  // disc are visited (disc_row's widest chord), which often leaves a single group a row.
  if (!(r2 > 0)) return;
  const float margin = disc_margin(r2);
  const float w = std::sqrt(r2) + margin;
  const PixelBox clip{std::max(box.x0, ceil_i(cx - 0.5f - w)), std::max(box.y0, ceil_i(cy - 0.5f - w)),
                      std::min(box.x1 - 1, floor_i(cx - 0.5f + w)) + 1, std::min(box.y1 - 1, floor_i(cy - 0.5f + w)) + 1};
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  if constexpr (L::N > 0) {
    if (narrow_fits<L>(tg, clip)) {
      const Narrow<L> n = narrow_groups<L>(clip, cx);
      for (std::int32_t y = clip.y0; y < clip.y1; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - cy;
        if (!(r2 - dy * dy > 0)) continue;
        std::uint32_t* row = tg.row(y) + clip.x0;
        for (std::int32_t g = 0; g < n.groups; ++g) group(row + g * L::N, n.dx[g], n.dx2[g], dy, n.in[g]);
      }
      return;
    }
  }
  for (std::int32_t y = clip.y0; y < clip.y1; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - cy;
    std::int32_t c0, c1;
    if (!shape_row<L>(tg, clip, cx, dy, r2, margin, c0, c1)) continue;
    std::uint32_t* row = tg.row(y);
    std::int32_t x = c0;
    if constexpr (L::N > 0) {
      const auto centre = L::f(cx);
      for (auto cols = L::columns(x); group_fits<L>(tg, x, c1); x += L::N, cols = L::add(cols, L::f(L::N))) {
        const auto dx = L::sub(L::add(cols, L::f(0.5f)), centre);
        group(row + x, dx, L::mul(dx, dx), dy, x + L::N > c1 ? L::before(x, c1) : L::i(-1));
      }
    }
    for (; x < c1; ++x) pixel(row[x], static_cast<float>(x) + 0.5f - cx, dy);
  }
}

template <class L>
void soft_sprite(const Target& tg, const DrawCmd& cmd, const PixelBox& clip, const DiscProfile& profile) {
  const std::array<std::uint32_t, PROFILE_ENTRIES>& prof = profile.k;
  const float cx = tg.bx(cmd.v[0]), cy = tg.by(cmd.v[1]);
  const float radius = cmd.v[2];
  const std::uint32_t src = premultiplied_word(cmd.color);
  [[maybe_unused]] const typename L::S src16 = L::source(src);
  const std::uint32_t a8 = src >> 24;
  const std::uint32_t lo = profile.reach[a8];
  const float r2 = static_cast<float>(lo) / 256 * radius * radius;
  const float inv = 256 / (radius * radius);
  auto group = [&](std::uint32_t* p, auto, auto dx2, float dy, auto lanes) {
    if constexpr (L::N > 0) {
      const auto index = L::mul(L::add(dx2, L::f(dy * dy)), L::f(inv));
      const auto inside = L::and_(L::lt(index, L::f(256)), lanes);
      if (L::none(inside)) return;  // the disc's corners: no lookup for nothing
      const auto k = L::lookup(prof.data(), L::and_(L::trunc(index), inside));
      L::blend(p, src16, L::and_(k, inside));
    }
  };
  disc_shape<L>(tg, clip, cx, cy, r2, group, [&](std::uint32_t& p, float dx, float dy) {
    const float index = (dx * dx + dy * dy) * inv;
    if (index < 256) blend_pixel(p, src, prof[static_cast<std::uint32_t>(index)]);
  });
}

template <class L>
void dot(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  const float cx = tg.bx(cmd.v[0]), cy = tg.by(cmd.v[1]);
  const float radius = cmd.v[2];
  const std::uint32_t src = premultiplied_word(cmd.color);
  [[maybe_unused]] const typename L::S src16 = L::source(src);
  const float outer = (radius + 0.5f) * (radius + 0.5f);
  const float inner = radius > 0.5f ? (radius - 0.5f) * (radius - 0.5f) : -1.0f;
  auto group = [&](std::uint32_t* p, auto, auto dx2, float dy, auto lanes) {
    if constexpr (L::N > 0) {
      const auto d2 = L::add(dx2, L::f(dy * dy));
      const auto edge = L::weight(L::clamp01(L::sub(L::f(radius + 0.5f), L::sqrt(d2))));
      const auto full = L::le(d2, L::f(inner));
      const auto out = L::ge(d2, L::f(outer));
      const auto k = L::andnot(out, L::or_(L::and_(full, L::i(256)), L::andnot(full, edge)));
      L::blend(p, src16, L::and_(k, lanes));
    }
  };
  disc_shape<L>(tg, clip, cx, cy, outer, group, [&](std::uint32_t& p, float dx, float dy) {
    const float d2 = dx * dx + dy * dy;
    if (d2 >= outer) return;
    blend_pixel(p, src, d2 <= inner ? 256 : weight(clamp01(radius + 0.5f - std::sqrt(d2))));
  });
}

// Crystal and sparkle: the atlas cell's alpha, turned and scaled to the sprite.
template <class L>
void atlas_sprite(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  const float cx = tg.bx(cmd.v[0]), cy = tg.by(cmd.v[1]);
  const float radius = cmd.v[2];
  const SpriteAtlas& atlas = tg.atlas;
  const AtlasCell cell = atlas_cell(cmd.sub, atlas_size_class(radius));
  const float s = static_cast<float>(cell.side);
  const std::uint32_t src = premultiplied_word(cmd.color);
  [[maybe_unused]] const typename L::S src16 = L::source(src);
  const float r2 = 1.1f * radius * 1.1f * radius;
  const float lim = 1.2f * radius * radius;
  const float ca = std::cos(cmd.v[3]);
  const float sa = std::sin(cmd.v[3]);
  const float scale = (s / 2 - 1) / radius;
  const float mid = (s - 1) / 2;
  // Pixels beyond the limit are skipped: the rows and columns visited end just past it.
  const float reach = std::min(r2, lim * 1.001f);
  const std::uint32_t* cell_px = &atlas.pixels[static_cast<std::size_t>(cell.y) * ATLAS_WIDTH + static_cast<std::size_t>(cell.x)];
  auto group = [&](std::uint32_t* p, auto dx, auto dx2, float dy, auto lanes) {
    if constexpr (L::N > 0) {
      const auto midv = L::f(mid), scalev = L::f(scale), last = L::f(s - 1), zero = L::f(0);
      const auto d2 = L::add(dx2, L::f(dy * dy));
      const auto u = L::add(midv, L::mul(L::add(L::mul(L::f(ca), dx), L::f(sa * dy)), scalev));
      const auto v = L::add(midv, L::mul(L::sub(L::f(ca * dy), L::mul(L::f(sa), dx)), scalev));
      const auto ok = L::and_(L::and_(L::and_(L::ngt(d2, L::f(lim)), L::ge(u, zero)),
                                      L::and_(L::ge(v, zero), L::and_(L::lt(u, last), L::lt(v, last)))),
                              lanes);
      if (L::none(ok)) return;
      const auto iu = L::and_(L::trunc(u), ok);
      const auto iv = L::and_(L::trunc(v), ok);
      const auto fu = L::sub(u, L::to_float(iu));
      const auto fv = L::sub(v, L::to_float(iv));
      const auto at = L::atlas_offset(iu, iv);
      const auto a00 = L::to_float(L::alpha_byte(L::lookup(cell_px, at)));
      const auto a10 = L::to_float(L::alpha_byte(L::lookup(cell_px + 1, at)));
      const auto a01 = L::to_float(L::alpha_byte(L::lookup(cell_px + ATLAS_WIDTH, at)));
      const auto a11 = L::to_float(L::alpha_byte(L::lookup(cell_px + ATLAS_WIDTH + 1, at)));
      const auto top = L::add(a00, L::mul(L::sub(a10, a00), fu));
      const auto bottom = L::add(a01, L::mul(L::sub(a11, a01), fu));
      const auto c = L::div(L::add(top, L::mul(L::sub(bottom, top), fv)), L::f(255));
      L::blend(p, src16, L::and_(L::weight(c), ok));
    }
  };
  disc_shape<L>(tg, clip, cx, cy, reach, group, [&](std::uint32_t& p, float dx, float dy) {
    if (dx * dx + dy * dy > lim) return;
    const float u = mid + (ca * dx + sa * dy) * scale;
    const float v = mid + (ca * dy - sa * dx) * scale;
    if (!(u >= 0 && v >= 0 && u < s - 1 && v < s - 1)) return;
    const int iu = static_cast<int>(u);
    const int iv = static_cast<int>(v);
    const float fu = u - static_cast<float>(iu);
    const float fv = v - static_cast<float>(iv);
    const std::uint32_t* texel = &atlas.pixels[static_cast<std::size_t>(cell.y + iv) * ATLAS_WIDTH + cell.x + iu];
    const float a00 = static_cast<float>(texel[0] >> 24);
    const float a10 = static_cast<float>(texel[1] >> 24);
    const float a01 = static_cast<float>(texel[ATLAS_WIDTH] >> 24);
    const float a11 = static_cast<float>(texel[ATLAS_WIDTH + 1] >> 24);
    const float top = a00 + (a10 - a00) * fu;
    const float bottom = a01 + (a11 - a01) * fu;
    blend_pixel(p, src, weight((top + (bottom - top) * fv) / 255));
  });
}

template <class L>
void line(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  const float x1 = tg.bx(cmd.v[0]), y1 = tg.by(cmd.v[1]), x2 = tg.bx(cmd.v[2]), y2 = tg.by(cmd.v[3]);
  const float width = cmd.v[4];
  const float h = width / 2;
  Color color = cmd.color;
  if (h < 0.5f) color.a = clamp_alpha(color.a) * width;  // thin: one pixel wide and fainter
  const float e = h < 0.5f ? 1.0f : h + 0.5f;
  const std::uint32_t src = premultiplied_word(color);
  [[maybe_unused]] const typename L::S src16 = L::source(src);
  const float dx = x2 - x1, dy = y2 - y1;
  const float len2 = dx * dx + dy * dy;
  const float len = std::sqrt(len2);
  // Shortcuts that cannot change a pixel: beyond these squared distances the coverage is surely
  // 0, within them surely 1, whatever the rounding of the square root.
  const float far2 = e * e * 1.0001f + 1e-6f;
  const float near2 = e > 1 ? (e - 1) * (e - 1) * 0.9999f : -1.0f;
  // Columns of a row that can be within e + slack of the segment's line, when the line is not
  // flat: the slack is far more than the rounding of the range and of the pixels' distances (a
  // few units in the last place of the coordinates), so it holds every pixel the line covers.
  const bool narrow = std::fabs(dy) > 0.01f * len;
  const float reach = std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2) + static_cast<float>(tg.w) +
                      static_cast<float>(tg.h);
  const float band = (e + 0.05f + 4e-6f * reach) * len;
  const float inv_dy = narrow ? 1 / dy : 0.0f;
  // Along a row, the column's offset advances by one a pixel and the row's part of the
  // projection stays: both are taken once a row.
  for (std::int32_t y = clip.y0; y < clip.y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f - y1;
    std::int32_t c0 = clip.x0, c1 = clip.x1;
    if (narrow) {
      const float xa = (dx * py - band) * inv_dy, xb = (dx * py + band) * inv_dy;
      c0 = std::max(c0, ceil_i(std::min(xa, xb) + x1 - 0.5f));
      c1 = std::min(c1 - 1, floor_i(std::max(xa, xb) + x1 - 0.5f)) + 1;
    }
    std::uint32_t* row = tg.row(y);
    std::int32_t x = c0;
    if constexpr (L::N > 0) {
      if (len2 > 0) {
        const auto dxv = L::f(dx), dyv = L::f(dy), len2v = L::f(len2), ev = L::f(e), x1v = L::f(x1), far2v = L::f(far2);
        const auto pyv = L::f(py);
        const auto pydy = L::mul(pyv, dyv);
        for (auto cols = L::columns(x); group_fits<L>(tg, x, c1); x += L::N, cols = L::add(cols, L::f(L::N))) {
          const auto px = L::sub(L::add(cols, L::f(0.5f)), x1v);
          const auto t = L::clamp01(L::div(L::add(L::mul(px, dxv), pydy), len2v));
          const auto ex = L::sub(px, L::mul(t, dxv)), ey = L::sub(pyv, L::mul(t, dyv));
          const auto d2 = L::add(L::mul(ex, ex), L::mul(ey, ey));
          if (L::none(L::lt(d2, far2v))) continue;  // every lane surely beyond the line's edge
          const auto d = L::sqrt(d2);
          auto k = L::weight(L::clamp01(L::sub(ev, d)));
          if (x + L::N > c1) k = L::and_(k, L::before(x, c1));
          L::blend(row + x, src16, k);
        }
      }
    }
    for (; x < c1; ++x) {
      const float px = static_cast<float>(x) + 0.5f - x1;
      const float t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0.0f;
      const float ex = px - t * dx, ey = py - t * dy;
      const float d2 = ex * ex + ey * ey;
      if (!(d2 < far2)) continue;
      blend_pixel(row[x], src, d2 <= near2 ? 256 : weight(clamp01(e - std::sqrt(d2))));
    }
  }
}

inline bool span_visible(const Span& sp) { return sp.top < sp.bottom && sp.alpha > MIN_DRAWN_ALPHA; }

// The ramp step of buffer row y in a strip from top to bottom (top < bottom).
inline std::uint32_t ramp_step(float span64, float top, float bottom, std::int32_t y) {
  const float at = std::min(bottom, std::max(top, static_cast<float>(y) + 0.5f));
  const float q = span64 * (at - top);  // in [0, 64]; NaN for a strip too thin to divide by
  return q >= 63 ? 63 : q > 0 ? static_cast<std::uint32_t>(q) : 0;
}

inline float row_overlap(float top, float bottom, std::int32_t y) {
  return clamp01(std::min(bottom, static_cast<float>(y) + 1) - std::max(top, static_cast<float>(y)));
}

// One strip of a Spans command, a pixel at a time: the rows it covers wholly get its ramp at its
// alpha (an opaque ramp at full alpha, a pile's body, is stored: blending would give the same),
// the rows cut by its ends that share of it.
inline void span_column(const Target& tg, const Span& span, const std::array<std::uint32_t, RAMP_STEPS>& ramp,
                        std::int32_t x, const PixelBox& clip) {
  const float top = tg.by(span.top);
  const float bottom = tg.by(span.bottom);
  const float a = std::min(span.alpha, 1.0f);
  const std::uint32_t full = weight(a);
  const std::int32_t y0 = std::max(clip.y0, floor_i(top));
  const std::int32_t y1 = std::min(clip.y1, ceil_i(bottom));
  const float span64 = 64 / (bottom - top);
  auto part_row = [&](std::int32_t y) {
    blend_pixel(tg.row(y)[x], ramp[ramp_step(span64, top, bottom, y)], weight(row_overlap(top, bottom, y) * a));
  };
  // Rows in0 .. in1 lie wholly inside the span; the rows before and after are cut by its ends.
  const std::int32_t in0 = std::clamp(ceil_i(top), y0, std::max(y0, y1));
  const std::int32_t in1 = std::clamp(floor_i(bottom), in0, std::max(in0, y1));
  std::int32_t y = y0;
  for (; y < in0; ++y) part_row(y);
  for (; y < in1; ++y) {
    std::uint32_t& p = tg.row(y)[x];
    const std::uint32_t src = ramp[ramp_step(span64, top, bottom, y)];
    if (full >= 256 && (src >> 24) == 255) p = src;
    else blend_pixel(p, src, full);
  }
  for (; y < y1; ++y) part_row(y);
}

// floor_i and ceil_i lane by lane, for lanes that are then bounded by a clip's rows: a value
// beyond the inline range is first brought to its edge, which lies beyond every clip as the
// saturated integer does.
template <class L>
inline typename L::I floor_lanes(typename L::F v) {
  const auto c = L::min(L::max(v, L::f(-INLINE_ROUNDING_LIMIT)), L::f(INLINE_ROUNDING_LIMIT));
  const auto i = L::trunc(c);
  return L::add_i(i, L::lt(c, L::to_float(i)));  // less 1 where the truncation went up
}
template <class L>
inline typename L::I ceil_lanes(typename L::F v) {
  const auto c = L::min(L::max(v, L::f(-INLINE_ROUNDING_LIMIT)), L::f(INLINE_ROUNDING_LIMIT));
  const auto i = L::trunc(c);
  return L::sub_i(i, L::lt(L::to_float(i), c));  // plus 1 where the truncation went down
}

// A Spans command: with lanes, a group of neighbouring strips row by row. Inside a strip a row's
// overlap is exactly 1 and its ramp position its centre, so the rule for the rows cut by the
// ends gives every row what span_column gives it; MINPS and MAXPS with their operands in this
// order are std::min and std::max as the rules call them, to the sign of a zero.
template <class L>
void spans(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  const Span* sp = tg.list.spans.data() + cmd.first;
  const auto& ramp = tg.state.ramps[cmd.sub];
  const std::int64_t col0 = floor_i(tg.bx(cmd.v[0]));
  const std::int64_t i0 = std::max<std::int64_t>(0, clip.x0 - col0);
  const std::int64_t i1 = std::min<std::int64_t>(cmd.count, clip.x1 - col0);
  std::int64_t i = i0;
  if constexpr (L::N > 0) {
    for (; i < i1 && col0 + i + L::N <= tg.lane_end; i += L::N) {
      // The group's strips, set up lane by lane as span_column sets up one; the lanes of strips
      // that are not drawn (or lie past the command's end) get no rows.
      typename L::F rtop, rbottom, ralpha;
      typename L::I valid;
      // The wide loads read the strips as the floats top, bottom, alpha one after another.
      static_assert(sizeof(Span) == 3 * sizeof(float) && offsetof(Span, top) == 0 &&
                    offsetof(Span, bottom) == sizeof(float) && offsetof(Span, alpha) == 2 * sizeof(float));
      if (i + L::N <= i1) {  // a whole group: most of them
        L::load_spans(reinterpret_cast<const float*>(sp + i), rtop, rbottom, ralpha);
        valid = L::i(-1);
      } else {
        float raw_top[L::N], raw_bottom[L::N], raw_alpha[L::N];
        std::int32_t raw_valid[L::N];
        for (std::int32_t l = 0; l < L::N; ++l) {
          const bool in = i + l < i1;
          raw_top[l] = in ? sp[i + l].top : 0, raw_bottom[l] = in ? sp[i + l].bottom : 0;
          raw_alpha[l] = in ? sp[i + l].alpha : 0;
          raw_valid[l] = in ? -1 : 0;
        }
        rtop = L::load(raw_top), rbottom = L::load(raw_bottom), ralpha = L::load(raw_alpha);
        valid = L::load(raw_valid);
      }
      const auto shown = L::and_(valid, L::and_(L::lt(rtop, rbottom), L::lt(L::f(MIN_DRAWN_ALPHA), ralpha)));
      if (L::none(shown)) continue;
      const auto oy = L::f(static_cast<float>(tg.oy));
      const auto top_all = L::sub(rtop, oy), bottom_all = L::sub(rbottom, oy);
      const auto shown_f = L::as_float(shown);
      const auto topv = L::and_f(top_all, shown_f), bottomv = L::and_f(bottom_all, shown_f);
      const auto av = L::and_f(L::min(L::f(1), ralpha), shown_f);
      const auto span64v = L::and_f(L::div(L::f(64), L::sub(bottom_all, top_all)), shown_f);
      const auto clip_y0 = L::i(clip.y0), clip_y1 = L::i(clip.y1);
      const auto fy = floor_lanes<L>(top_all), cy = ceil_lanes<L>(bottom_all);
      const auto y0v = L::select(shown, L::select(L::lt_i(fy, clip_y0), clip_y0, fy), clip_y1);
      const auto y1v = L::select(shown, L::select(L::lt_i(clip_y1, cy), clip_y1, cy), clip_y0);
      std::int32_t y0[L::N], y1[L::N];
      L::store(y0, y0v), L::store(y1, y1v);
      std::int32_t rows0 = clip.y1, rows1 = clip.y0;
      for (std::int32_t l = 0; l < L::N; ++l) rows0 = std::min(rows0, y0[l]), rows1 = std::max(rows1, y1[l]);
      if (rows0 >= rows1) continue;
      std::uint32_t* p = tg.row(rows0) + col0 + i;
      for (std::int32_t y = rows0; y < rows1; ++y, p += tg.w) {
        const auto yv = L::i(y);
        const auto yf = L::f(static_cast<float>(y));
        const auto on = L::andnot(L::lt_i(yv, y0v), L::lt_i(yv, y1v));
        const auto at = L::min(L::max(L::f(static_cast<float>(y) + 0.5f), topv), bottomv);
        const auto q = L::mul(span64v, L::sub(at, topv));
        const auto step = L::trunc(L::min(L::max(q, L::f(0)), L::f(63)));
        const auto overlap = L::clamp01(L::sub(L::min(L::add(yf, L::f(1)), bottomv), L::max(yf, topv)));
        const auto k = L::and_(L::weight(L::mul(overlap, av)), on);
        L::blend_each(p, L::lookup(ramp.data(), L::and_(step, on)), k);
      }
    }
  }
  for (; i < i1; ++i)
    if (span_visible(sp[i])) span_column(tg, sp[i], ramp, static_cast<std::int32_t>(col0 + i), clip);
}

// The commands that have lane kernels: the five sprites, the line and the spans.
template <class L>
void draw_lane_command(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  if (cmd.tag == DrawTag::Line) {
    line<L>(tg, cmd, clip);
    return;
  }
  if (cmd.tag == DrawTag::Spans) {
    spans<L>(tg, cmd, clip);
    return;
  }
  switch (static_cast<SpriteKind>(cmd.sub)) {
    case SpriteKind::SoftDisc: soft_sprite<L>(tg, cmd, clip, tg.profiles.soft); break;
    case SpriteKind::Glow: soft_sprite<L>(tg, cmd, clip, tg.profiles.glow); break;
    case SpriteKind::Dot: dot<L>(tg, cmd, clip); break;
    case SpriteKind::Crystal:
    case SpriteKind::Sparkle: atlas_sprite<L>(tg, cmd, clip); break;
  }
}

}  // namespace
}  // namespace korvel::raster_detail
