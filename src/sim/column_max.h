// The highest of a pile's columns, for the passes that a bare or thin pile lets skip: in eight
// independent lanes, so the loop does not wait on each comparison before the next. A NaN column
// is passed over, as a chain of std::max from 0 passes over it.
#pragma once

#include <cstddef>
#include <vector>

namespace korvel {

inline float highest_column(const std::vector<float>& h) {
  float lane[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const std::size_t n = h.size(), whole = n - n % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    for (std::size_t k = 0; k < 8; ++k) lane[k] = h[i + k] > lane[k] ? h[i + k] : lane[k];
  }
  for (std::size_t i = whole; i < n; ++i) lane[0] = h[i] > lane[0] ? h[i] : lane[0];
  float m = 0;
  for (const float v : lane) m = v > m ? v : m;
  return m;
}

}  // namespace korvel
