// A fast cursor ploughs through the piles: it cuts a round groove along its path, pushes part
// of the snow aside and throws the rest up as clumps.
#pragma once

namespace korvel {

struct World;

// Snow the blade cut and threw up at one point, until the sweep turns it into clumps.
struct SweepSpill {
  float x = 0, y = 0, amount = 0, depth = 0.5f;
};

// The cursor's smoothed velocity is fast enough for its sweep to cut snow.
bool cursor_sweeps(const World& world);

// The sweep phase of the step: only without Shift, holding nothing, at 250 s px/s or faster.
void sweep_piles(World& world);

}  // namespace korvel
