// The snow lying on the windows' top edges and on the ground lines: every visible stretch of pile
// becomes a few Spans commands (one-pixel columns of the height profile roughened by a smooth
// noise, cut down where a window in front hides the snow, thinned towards rounded window
// corners, with a shadow, a rim and a lit top), small overhangs at free ends, and sparkles.
// The noise and the sparkles depend only on the pile, its columns and the clock, so the surface
// is stable from frame to frame.
#pragma once

#include <vector>

#include "draw/draw.h"

namespace korvel {

struct World;

// Draws every pile run, from the last in the list to the first (front windows end on top).
// `scratch` holds one run's visible column heights; its memory is reused between frames.
void draw_piles(const World& world, DrawList& list, std::vector<float>& scratch);

}  // namespace korvel
