// The CPU rasteriser: draws a draw list into one premultiplied BGRA pixel buffer that shows a
// rectangle of the virtual screen. Each call first clears what the previous call drew, then
// draws, and reports the screen rectangle that changed so that the window update can be limited
// to it. Shapes are antialiased by pixel coverage and blended in integer arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/geometry.h"
#include "render/draw.h"

namespace korvel {

// The rasteriser's state for one pixel buffer, for the buffer's whole life.
struct RasterState {
  std::vector<Rect> dirty;  // screen rectangles drawn into by the previous call; cleared by the next
  std::vector<Rect> drawn;  // rectangles drawn into by the current call; swapped with dirty at its end
  std::array<std::array<std::uint32_t, RAMP_STEPS>, RAMPS> ramps{};  // premultiplied BGRA, [ramp][step]
  std::optional<Rect> update_rect;  // screen rectangle the last call changed; absent when it changed nothing
};

// Empty lists, the four colour ramps, no update rectangle.
RasterState new_raster_state();

// Draws `list` into `pixels`: `height` rows of `width` words, top row first, pixel (0, 0)
// showing the screen point (origin_x, origin_y). The buffer must not be touched between calls
// (the clearing relies on it). A buffer smaller than width x height draws nothing.
void raster_cpu(RasterState& state, const DrawList& list, std::span<std::uint32_t> pixels, std::int32_t width,
                std::int32_t height, std::int32_t origin_x, std::int32_t origin_y);

// Source-over of a premultiplied word at coverage k (0..256) onto a pixel, in 8-bit fixed point;
// an opaque source at full coverage is stored as it is.
inline void blend_pixel(std::uint32_t& dst, std::uint32_t src, std::uint32_t k) {
  if (k == 0) return;
  if (k < 256) {
    src = (((src & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu) | (((src >> 8) & 0x00FF00FFu) * k & 0xFF00FF00u);
  } else if ((src >> 24) == 255) {
    dst = src;
    return;
  }
  if (src == 0) return;
  const std::uint32_t inv = 256 - (src >> 24);
  dst = src + ((((dst & 0x00FF00FFu) * inv >> 8) & 0x00FF00FFu) | (((dst >> 8) & 0x00FF00FFu) * inv & 0xFF00FF00u));
}

}  // namespace korvel
