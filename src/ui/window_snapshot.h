// Pictures of the program's own windows for the screenshot modes: the window's pixels cropped
// to the frame that the window manager draws, made opaque, and written as a PNG with one log
// line. The crop and the pixel rules are pure; window_snapshot_win.cpp takes the pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"

namespace korvel {

// A window's picture: BGRA words (blue in the lowest byte), rows from the top, alpha 255.
struct Snapshot {
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0;   // at least 1
  std::uint32_t height = 0;  // at least 1
};

// The part of the window's bitmap that shows its frame: offset and size inside the bitmap.
struct SnapshotCrop {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const SnapshotCrop&, const SnapshotCrop&) = default;
};

// The crop of the frame bounds out of the window rectangle; nothing for an empty window or a
// frame that starts at or past the bitmap's right or bottom edge.
std::optional<SnapshotCrop> snapshot_crop(const Rect& window, const Rect& frame);

// The cropped rows of a bitmap of `width` pixels a row, every alpha set to 255.
Snapshot crop_opaque(std::span<const std::uint32_t> bitmap, std::int32_t width, const SnapshotCrop& crop);

// Every pixel equals the first: the window drew nothing.
bool snapshot_blank(const Snapshot& s);

// "settings-shot: {label} wrote {path} {w}x{h} dpi={dpi} lang={code} blank={true|false}"
std::string snapshot_line(std::string_view label, std::string_view path, const Snapshot& s, std::uint32_t dpi,
                          std::string_view lang_code, bool blank);

}  // namespace korvel
