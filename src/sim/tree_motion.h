// The trees moving in the wind: each tier sways after the wind at the tree's centre, the lower
// tiers a little later than the top, and every ornament and garland swag swings on a spring
// that the cursor can push. UI thread only, once per frame after the step.
#pragma once

#include <array>
#include <cstddef>

#include "sim/sim.h"
#include "tree/tree.h"

namespace korvel {

// What one decoration's spring needs of its tree and of the cursor this frame.
struct SwayContext {
  CursorSample cursor;                               // absent while the cursor holds something
  const std::array<float, MAX_TIERS>* tier_sway = nullptr;  // the tree's tier offsets, px
  float vx = 0;                                      // the cursor's horizontal velocity, px/s
  float scale = 1;                                   // s
  float dt = 0;                                      // s
};

// Advances the swing of one decoration hanging on a tier at (x, y): angle in rad, spin in rad/s.
void sway_spring(const SwayContext& ctx, float& angle, float& spin, std::size_t tier, float x, float y);

// Moves every live, shown, placed, uncovered tree in the wind for a frame of dt seconds, and
// recomputes its decoration layout when its settings or rectangle changed.
void move_trees(World& world, float dt);

}  // namespace korvel
