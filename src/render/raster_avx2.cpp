// The sprite, line and span kernels eight pixels at a time, built for AVX2 and run only where the
// processor has it. Only this file's own code is built for AVX2 (the standard and project headers
// come before the target switch), so no function that the rest of the program may share is ever
// compiled with AVX2 instructions.
#include "render/raster_avx2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KORVEL_AVX2_KERNELS 1
#include <immintrin.h>
#endif

#if KORVEL_AVX2_KERNELS
#pragma GCC push_options
#pragma GCC target("avx2")

#include "render/raster_kernels.h"

namespace korvel::raster_detail {
namespace {

// Eight pixels: Lanes4's arithmetic in 256-bit registers. The 8-bit to 16-bit unpacking and
// the packing back work within each 128-bit half, so pixels 0-1 and 4-5 share one register and
// 2-3 and 6-7 the other; the weights are spread the same way.
struct Lanes8 {
  static constexpr std::int32_t N = 8;
  using F = __m256;
  using I = __m256i;

  static F f(float v) { return _mm256_set1_ps(v); }
  static I i(std::int32_t v) { return _mm256_set1_epi32(v); }
  static I iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static F columns(std::int32_t x) { return _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), iota())); }
  static I before(std::int32_t x, std::int32_t end) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(end), _mm256_add_epi32(_mm256_set1_epi32(x), iota()));
  }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F div(F a, F b) { return _mm256_div_ps(a, b); }
  static F sqrt(F a) { return _mm256_sqrt_ps(a); }
  static F clamp01(F v) { return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1)); }
  static I weight(F c) { return _mm256_cvttps_epi32(_mm256_mul_ps(c, _mm256_set1_ps(256))); }
  // The predicates of the SSE comparisons: lt, le and ge false for a NaN, ngt true.
  static I lt(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OS)); }
  static I le(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LE_OS)); }
  static I ge(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GE_OS)); }
  static I ngt(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_NGT_US)); }
  static I and_(I a, I b) { return _mm256_and_si256(a, b); }
  static I andnot(I a, I b) { return _mm256_andnot_si256(a, b); }
  static I or_(I a, I b) { return _mm256_or_si256(a, b); }
  static bool none(I m) { return _mm256_testz_si256(m, m) != 0; }
  static I trunc(F v) { return _mm256_cvttps_epi32(v); }
  static F to_float(I v) { return _mm256_cvtepi32_ps(v); }
  static I alpha_byte(I words) { return _mm256_srli_epi32(words, 24); }
  static I atlas_offset(I u, I v) { return _mm256_add_epi32(u, _mm256_madd_epi16(v, _mm256_set1_epi32(ATLAS_WIDTH))); }
  static I lookup(const std::uint32_t* table, I at) {
    alignas(32) std::int32_t o[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), at);
    return _mm256_setr_epi32(static_cast<std::int32_t>(table[o[0]]), static_cast<std::int32_t>(table[o[1]]),
                             static_cast<std::int32_t>(table[o[2]]), static_cast<std::int32_t>(table[o[3]]),
                             static_cast<std::int32_t>(table[o[4]]), static_cast<std::int32_t>(table[o[5]]),
                             static_cast<std::int32_t>(table[o[6]]), static_cast<std::int32_t>(table[o[7]]));
  }
  static I lt_i(I a, I b) { return _mm256_cmpgt_epi32(b, a); }
  static I add_i(I a, I b) { return _mm256_add_epi32(a, b); }
  static I sub_i(I a, I b) { return _mm256_sub_epi32(a, b); }
  static I select(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
  static void store(std::int32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static F as_float(I m) { return _mm256_castsi256_ps(m); }
  static F and_f(F a, F m) { return _mm256_and_ps(a, m); }
  static F min(F a, F b) { return _mm256_min_ps(a, b); }
  static F max(F a, F b) { return _mm256_max_ps(a, b); }
  static F load(const float* p) { return _mm256_loadu_ps(p); }
  static I load(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  // Strips 0-3 in the low halves and 4-7 in the high ones, taken apart within each half.
  static void load_spans(const float* p, F& top, F& bottom, F& alpha) {
    auto halves = [p](int at) { return _mm256_loadu2_m128(p + 12 + at, p + at); };
    const F m0 = halves(0), m1 = halves(4), m2 = halves(8);
    top = _mm256_shuffle_ps(m0, _mm256_shuffle_ps(m1, m2, _MM_SHUFFLE(0, 1, 0, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    bottom = _mm256_shuffle_ps(_mm256_shuffle_ps(m0, m1, _MM_SHUFFLE(0, 0, 0, 1)),
                               _mm256_shuffle_ps(m1, m2, _MM_SHUFFLE(0, 2, 0, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    alpha = _mm256_shuffle_ps(_mm256_shuffle_ps(m0, m1, _MM_SHUFFLE(0, 1, 0, 2)),
                              _mm256_shuffle_ps(m2, m2, _MM_SHUFFLE(0, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
  }
  // A source word's red and blue bytes, and its alpha and green, each pair in the low bytes of
  // the two halves of a 32-bit lane: the operands of scale_word's two multiplications.
  struct Source {
    __m256i rb, ag;
  };
  using S = Source;
  static Source source(std::uint32_t src) {
    return {_mm256_set1_epi32(static_cast<std::int32_t>(src & 0x00FF00FFu)),
            _mm256_set1_epi32(static_cast<std::int32_t>((src >> 8) & 0x00FF00FFu))};
  }
  // blend_pixel of one source word with eight weights, as the scalar rule does it: scale_word's
  // two multiplications in 32-bit lanes for the source and again for the pixel (AVX2 multiplies
  // 32-bit lanes in one instruction, fewer than the 16-bit unpacking and packing take).
  static void blend(std::uint32_t* dst, const Source& src, I k) {
    if (_mm256_testz_si256(k, k)) return;
    const __m256i rb_mask = _mm256_set1_epi32(0x00FF00FF), ag_mask = _mm256_set1_epi32(static_cast<std::int32_t>(0xFF00FF00u));
    const __m256i s = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(src.rb, k), 8), rb_mask),
                                      _mm256_and_si256(_mm256_mullo_epi32(src.ag, k), ag_mask));
    const __m256i keep = _mm256_sub_epi32(_mm256_set1_epi32(256), _mm256_srli_epi32(s, 24));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    const __m256i drb = _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, rb_mask), keep), 8), rb_mask);
    const __m256i dag = _mm256_and_si256(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(d, 8), rb_mask), keep), ag_mask);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_add_epi32(s, _mm256_or_si256(drb, dag)));
  }
  static void blend_each(std::uint32_t* dst, I src, I k) {
    blend(dst, _mm256_unpacklo_epi8(src, _mm256_setzero_si256()), _mm256_unpackhi_epi8(src, _mm256_setzero_si256()), k);
  }
  static void blend(std::uint32_t* dst, __m256i src_lo, __m256i src_hi, I k) {
    if (_mm256_testz_si256(k, k)) return;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pairs = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
    const __m256i klo = _mm256_unpacklo_epi32(pairs, pairs), khi = _mm256_unpackhi_epi32(pairs, pairs);
    const __m256i slo = _mm256_srli_epi16(_mm256_mullo_epi16(src_lo, klo), 8);
    const __m256i shi = _mm256_srli_epi16(_mm256_mullo_epi16(src_hi, khi), 8);
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i ilo = _mm256_sub_epi16(full, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF));
    const __m256i ihi = _mm256_sub_epi16(full, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    const __m256i dlo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ilo), 8);
    const __m256i dhi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), ihi), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                        _mm256_add_epi32(_mm256_packus_epi16(slo, shi), _mm256_packus_epi16(dlo, dhi)));
  }
};

}  // namespace

void draw_lane_command_avx2(const Target& tg, const DrawCmd& cmd, const PixelBox& clip) {
  draw_lane_command<Lanes8>(tg, cmd, clip);
}

}  // namespace korvel::raster_detail

#pragma GCC pop_options

namespace korvel::raster_detail {
bool avx2_kernels_built() { return true; }
}  // namespace korvel::raster_detail

#else

namespace korvel::raster_detail {
bool avx2_kernels_built() { return false; }
void draw_lane_command_avx2(const Target&, const DrawCmd&, const PixelBox&) {}
}  // namespace korvel::raster_detail

#endif
