// The sprite atlas: one image, computed by the program, holding the five sprite shapes at five
// sizes each and the four colour ramps as narrow strips. The GPU back end cuts every sprite from
// it; the CPU rasteriser samples the crystal and the sparkle from it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace korvel {

inline constexpr int ATLAS_WIDTH = 222;
inline constexpr int ATLAS_HEIGHT = 492;
inline constexpr int ATLAS_SIZE_CLASSES = 5;
inline constexpr int ATLAS_KIND_BAND = 98;  // rows per sprite kind

// Side and left column of the cells of each size class; a kind's cells start at row 1 + 98 * kind.
inline constexpr std::array<int, ATLAS_SIZE_CLASSES> ATLAS_CELL_SIDE{6, 12, 24, 48, 96};
inline constexpr std::array<int, ATLAS_SIZE_CLASSES> ATLAS_CELL_LEFT{1, 9, 23, 49, 99};

// Ramp j is the 4-column strip from x = 197 + 6 j over rows 1..64; readers use its middle two.
inline constexpr int ATLAS_RAMP_LEFT = 197;
inline constexpr int ATLAS_RAMP_STRIDE = 6;

// Premultiplied BGRA words (alpha in bits 24-31), rows top to bottom, ATLAS_WIDTH words a row.
struct SpriteAtlas {
  std::vector<std::uint32_t> pixels;  // ATLAS_WIDTH * ATLAS_HEIGHT words, transparent outside the cells
  int width = ATLAS_WIDTH;
  int height = ATLAS_HEIGHT;
};

// A cell of the atlas: its top-left pixel and its side.
struct AtlasCell {
  int x = 0;
  int y = 0;
  int side = 0;
};

// Computes the image; the same on every run.
SpriteAtlas build_sprite_atlas();

// The process's one atlas, built on first use (safe when two threads ask at once), never freed.
const SpriteAtlas& sprite_atlas();

// Size class of a sprite of drawn radius r: by 0.9 r against 2, 5, 11, 23.
int atlas_size_class(float radius);

// The cell of a sprite kind (0..4) at a size class (0..4).
AtlasCell atlas_cell(int kind, int size_class);

}  // namespace korvel
