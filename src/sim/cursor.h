// The cursor in the falling snow: its smoothed velocity, the wake of vortices a fast cursor
// leaves behind it, and the push of the cursor and of that wake on the falling flakes.
#pragma once

namespace korvel {

struct World;
struct FrameInput;

// The cursor phase: the smoothed velocity, the ageing of the trail records and, for a fast
// cursor that holds nothing, new records along its path, alternately left and right of it.
void update_cursor_trail(World& world, const FrameInput& input);

// The cursor and the live trail records push the falling flakes near them.
void push_flakes(World& world);

}  // namespace korvel
