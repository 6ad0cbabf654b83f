// What the rasteriser's kernels share between the translation units that build them for
// different instruction sets: the buffer being drawn and the soft sprites' coverage tables (the
// AVX2 build's entry point is in raster_avx2.h). Plain records only: nothing here holds code that an
// instruction set could change.
#pragma once

#include <array>
#include <cstdint>

#include "draw/draw.h"
#include "render/raster.h"
#include "render/sprite_atlas.h"

namespace korvel::raster_detail {

inline constexpr int PROFILE_ENTRIES = 257;

// A radial coverage table of a soft sprite, indexed by the squared normalised distance, and for
// each alpha byte of a source the number of leading entries at which that source still draws
// something: the profile falls with the index, and beyond them the weighted source rounds to 0.
struct DiscProfile {
  std::array<std::uint32_t, PROFILE_ENTRIES> k{};
  std::array<std::uint32_t, 256> reach{};  // by alpha byte
};

struct DiscProfiles {
  DiscProfile soft;  // sprite kind 1
  DiscProfile glow;  // sprite kind 4
};

// The buffer being drawn and its origin on the screen.
struct Target {
  std::uint32_t* px;
  std::int32_t w, h;
  std::int32_t ox, oy;
  std::int32_t lane_end;  // groups of lanes may cover pixels up to here: w, or 0 for one at a time
  const RasterState& state;
  const DrawList& list;
  const DiscProfiles& profiles;
  const SpriteAtlas& atlas;  // the crystals' and sparkles' cells

  std::uint32_t* row(std::int32_t y) const { return px + static_cast<std::size_t>(y) * static_cast<std::size_t>(w); }
  float bx(float screen_x) const { return screen_x - static_cast<float>(ox); }
  float by(float screen_y) const { return screen_y - static_cast<float>(oy); }
};

}  // namespace korvel::raster_detail
