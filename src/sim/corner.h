// The rounded top corners of windows: the top edge bends down on a circle of radius r within r
// of a side, and the snow there is thinner. The simulation and the drawing use the same shape.
#pragma once

#include "core/geometry.h"

namespace korvel {

struct CornerProfile {
  float drop = 0;    // px the edge lies below the window top at that pixel
  float factor = 1;  // the snow's height there is factor x the column height
};

// The profile at screen x over a window `rect` with corner radius r; square corners when r < 1.
CornerProfile corner_profile(const Rect& rect, float r, float x);

}  // namespace korvel
