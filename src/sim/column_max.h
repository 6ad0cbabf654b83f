// The highest of a pile's columns, for the passes that a bare or thin pile lets skip, and with
// it the steepest step between neighbouring columns: in independent lanes, so the loop does not
// wait on each comparison before the next, four at a time where the processor has the lanes. A
// NaN column (or step) is passed over, as a chain of `v > m ? v : m` from 0 passes over it.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {

namespace column_max_detail {

inline float pick(float v, float m) { return v > m ? v : m; }

#if defined(__SSE2__)
// The lanes' largest, as the scalar chain takes it (_mm_max_ps(v, m) is v > m ? v : m).
inline float fold(__m128 a, __m128 b, float m) {
  alignas(16) float lane[8];
  _mm_store_ps(lane, a);
  _mm_store_ps(lane + 4, b);
  for (const float v : lane) m = pick(v, m);
  return m;
}
#endif

}  // namespace column_max_detail

inline float highest_column(const float* h, std::size_t n) {
  using column_max_detail::pick;
  std::size_t i = 0;
  float m = 0;
#if defined(__SSE2__)
  __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
  for (; i + 8 <= n; i += 8) {
    a = _mm_max_ps(_mm_loadu_ps(h + i), a);
    b = _mm_max_ps(_mm_loadu_ps(h + i + 4), b);
  }
  m = column_max_detail::fold(a, b, m);
#endif
  for (; i < n; ++i) m = pick(h[i], m);
  return m;
}

inline float highest_column(const std::vector<float>& h) { return highest_column(h.data(), h.size()); }

// The largest |h[i - 1] - h[i]| of h[0..n) (minus infinity without a pair, or with NaN pairs
// only), and the highest column into `highest`: one read of the columns for both.
inline float steepest_step(const float* h, std::size_t n, float& highest) {
  using column_max_detail::pick;
  constexpr float NONE = -std::numeric_limits<float>::infinity();
  float steep = NONE, top = n > 0 ? pick(h[0], 0.0f) : 0.0f;
  std::size_t i = 1;
#if defined(__SSE2__)
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 sa = _mm_set1_ps(NONE), sb = sa, ta = _mm_setzero_ps(), tb = ta;
  for (; i + 8 <= n; i += 8) {
    const __m128 ha = _mm_loadu_ps(h + i), hb = _mm_loadu_ps(h + i + 4);
    const __m128 da = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(h + i - 1), ha), magnitude);
    const __m128 db = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(h + i + 3), hb), magnitude);
    sa = _mm_max_ps(da, sa);
    sb = _mm_max_ps(db, sb);
    ta = _mm_max_ps(ha, ta);
    tb = _mm_max_ps(hb, tb);
  }
  steep = column_max_detail::fold(sa, sb, steep);
  top = column_max_detail::fold(ta, tb, top);
#endif
  for (; i < n; ++i) {
    steep = pick(std::fabs(h[i - 1] - h[i]), steep);
    top = pick(h[i], top);
  }
  highest = top;
  return steep;
}

}  // namespace korvel
