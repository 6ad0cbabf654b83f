// The CPU rasteriser: draws a draw list into one premultiplied BGRA pixel buffer that shows a
// rectangle of the virtual screen. Each call first clears what the previous call drew, then
// draws, and reports the screen rectangle that changed so that the window update can be limited
// to it. Shapes are antialiased by pixel coverage and blended in integer arithmetic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/geometry.h"
#include "draw/draw.h"

namespace korvel {

class TilePool;

// A command's box in buffer pixels: first column and row inclusive, last exclusive.
struct PixelBox {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A command's box with the command's index in the list, as a tile holds it.
struct BinnedCmd {
  PixelBox box;       // clamped to the buffer, not yet to the tile
  std::uint32_t cmd;  // index in the list
};

// Working memory of one call, kept so that a warm frame allocates nothing. The buffer is drawn
// tile by tile so that each tile's pixels stay in the cache while all of its commands draw. The
// tiles hold copies of their boxes, not indices, so that a tile reads its entries in order.
struct RasterBins {
  std::vector<BinnedCmd> drawn;            // every command that draws, in list order
  std::vector<PixelBox> clear;             // last call's rectangles in buffer pixels
  std::vector<std::uint32_t> start;        // per tile: first entry in `items`; one more at the end
  std::vector<BinnedCmd> items;            // per tile, in list order: entries of `drawn`
  std::vector<std::uint32_t> clear_start;
  std::vector<PixelBox> clear_items;       // per tile: entries of `clear`
  std::vector<std::uint32_t> busy;         // the rows of tiles with anything to clear or draw, top first
};

// The list and buffer of the last call, so that a call with the same list on the same buffer,
// which would clear and redraw the very same pixels, can leave them as they are. The list is
// known by its lengths and a 64-bit hash of its bits, so that nothing of it is copied.
struct RasterLast {
  bool valid = false;    // the fields below describe the last call
  bool settled = false;  // the last call repeated the one before it: it drew over cleared pixels only
  std::uint64_t hash = 0;
  std::size_t cmds = 0, points = 0, spans = 0;
  const std::uint32_t* px = nullptr;
  std::int32_t w = 0, h = 0, ox = 0, oy = 0;
};

// The pixel kernels a call draws with: one pixel at a time (the reference the others are tested
// against), four at a time with SSE2, eight at a time with AVX2. Every level gives the very same
// pixels; the faster ones are only quicker.
enum class RasterKernels : std::uint8_t { Scalar, Sse2, Avx2 };

// The fastest level this build and processor can run.
RasterKernels best_raster_kernels();

// The rasteriser's state for one pixel buffer, for the buffer's whole life.
struct RasterState {
  std::vector<Rect> dirty;  // screen rectangles drawn into by the previous call; cleared by the next
  std::vector<Rect> drawn;  // rectangles drawn into by the current call; swapped with dirty at its end
  std::array<std::array<std::uint32_t, RAMP_STEPS>, RAMPS> ramps{};  // premultiplied BGRA, [ramp][step]
  std::optional<Rect> update_rect;  // screen rectangle the last call changed; absent when it changed nothing
  RasterBins bins;                  // working memory of a call
  RasterLast last;                  // what the last call drew, to recognise a repeat
  RasterKernels kernels = RasterKernels::Scalar;  // what the calls draw with
  TilePool* pool = nullptr;  // threads that draw tiles beside the caller, not owned; none: the caller alone
};

// Empty lists, the four colour ramps, no update rectangle, the fastest kernels.
RasterState new_raster_state();

// Draws `list` into `pixels`: `height` rows of `width` words, top row first, pixel (0, 0)
// showing the screen point (origin_x, origin_y). The buffer must not be touched between calls
// (the clearing relies on it). A buffer smaller than width x height draws nothing.
void raster_cpu(RasterState& state, const DrawList& list, std::span<std::uint32_t> pixels, std::int32_t width,
                std::int32_t height, std::int32_t origin_x, std::int32_t origin_y);

// Source-over of a premultiplied word at coverage k (0..256) onto a pixel, in 8-bit fixed point:
// the source scaled by k >> 8, plus the pixel scaled by (256 - the scaled alpha) >> 8, one
// multiplication per channel pair. Without branches, and exact in every case: k = 0 leaves the
// pixel, k = 256 keeps the source as it is, and an opaque source at full coverage is stored
// (the pixel's share is (c * 1) >> 8 = 0).
inline std::uint32_t scale_word(std::uint32_t w, std::uint32_t k) {
  return (((w & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu) | (((w >> 8) & 0x00FF00FFu) * k & 0xFF00FF00u);
}

inline void blend_pixel(std::uint32_t& dst, std::uint32_t src, std::uint32_t k) {
  const std::uint32_t s = scale_word(src, k < 256 ? k : 256);
  dst = s + scale_word(dst, 256 - (s >> 24));
}

}  // namespace korvel
