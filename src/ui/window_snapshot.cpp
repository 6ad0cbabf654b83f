/*
 * Works in bitmap coordinates, where the window's top-left corner is zero. snapshot_crop keeps the
 * offset and size inside the window's bitmap, and crop_opaque relies on that: it needs a crop
 * without negative values and the row width of the same bitmap.
 */
#include "ui/window_snapshot.h"

#include <algorithm>

#include <fmt/format.h>

namespace korvel {

std::optional<SnapshotCrop> snapshot_crop(const Rect& window, const Rect& frame) {
  const std::int32_t w = window.r - window.l;
  const std::int32_t h = window.b - window.t;
  if (w < 1 || h < 1) return std::nullopt;
  // A window from 100 to 900 with a frame from 107 to 893 gives an offset of 7 and a width of 786.
  const std::int32_t x0 = std::clamp(frame.l - window.l, 0, w);
  const std::int32_t y0 = std::clamp(frame.t - window.t, 0, h);
  // Past this check w - x0 and h - y0 are at least 1, as std::clamp needs an upper bound not below
  // its lower one.
  if (x0 >= w || y0 >= h) return std::nullopt;
  const std::int32_t cw = std::clamp(frame.r - frame.l, 1, w - x0);
  const std::int32_t ch = std::clamp(frame.b - frame.t, 1, h - y0);
  return SnapshotCrop{x0, y0, cw, ch};
}

Snapshot crop_opaque(std::span<const std::uint32_t> bitmap, std::int32_t width, const SnapshotCrop& crop) {
  Snapshot s;
  s.width = static_cast<std::uint32_t>(crop.width);
  s.height = static_cast<std::uint32_t>(crop.height);
  s.pixels.reserve(static_cast<std::size_t>(crop.width) * static_cast<std::size_t>(crop.height));
  for (std::int32_t y = 0; y < crop.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(crop.y + y) * static_cast<std::size_t>(width);
    for (std::int32_t x = 0; x < crop.width; ++x) {
      // An index past the end of the span yields opaque black instead of a read outside it.
      const std::size_t at = row + static_cast<std::size_t>(crop.x + x);
      // A window bitmap carries no meaningful alpha.
      s.pixels.push_back((at < bitmap.size() ? bitmap[at] : 0) | 0xFF000000u);
    }
  }
  return s;
}

bool snapshot_blank(const Snapshot& s) {
  // front() is read only inside the predicate, so an empty picture counts as blank without
  // touching it.
  return std::all_of(s.pixels.begin(), s.pixels.end(), [&](std::uint32_t p) { return p == s.pixels.front(); });
}

std::string snapshot_line(std::string_view label, std::string_view path, const Snapshot& s, std::uint32_t dpi,
                          std::string_view lang_code, bool blank) {
  return fmt::format("settings-shot: {} wrote {} {}x{} dpi={} lang={} blank={}", label, path, s.width, s.height, dpi,
                     lang_code, blank);
}

}  // namespace korvel
