// The rasteriser's AVX2 build of its kernels (raster_avx2.cpp), for the one caller that picks
// the kernels by what the processor has.
#pragma once

#include "render/raster_target.h"

namespace korvel::raster_detail {

// Whether this build holds the AVX2 kernels (the processor must have AVX2 to run them).
bool avx2_kernels_built();

// A sprite, line or spans command drawn eight pixels at a time with AVX2, only inside `clip`.
void draw_lane_command_avx2(const Target& tg, const DrawCmd& cmd, const PixelBox& clip);

}  // namespace korvel::raster_detail
