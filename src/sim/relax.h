// Piles keep the slope their snow kind allows: steps between neighbouring 2-px columns steeper
// than the angle of repose even out to the (possibly shallower) slide angle. And all piles melt
// while the weather is above freezing.
#pragma once

#include <cstddef>

namespace korvel {

struct World;

// Relaxation passes for a frame: 60 dt rounded, 1 to 4.
int relax_passes(float dt);

// The largest step allowed between neighbouring columns, and the step left after snow moved.
struct ReposeSteps {
  float limit;  // 2 tan(repose_angle)
  float rest;   // 2 tan(min(slide_angle, repose_angle))
};
ReposeSteps repose_steps(float repose_angle, float slide_angle);

// One pass over the neighbour pairs of h[0..n), left to right or right to left; each pair sees
// what the pair before it wrote.
void relax_pass(float* h, std::size_t n, const ReposeSteps& steps, bool left_to_right);

// The ground piles, leaving alone the stretches where a window stands on the ground.
void relax_ground_piles(World& world);

// While `melt` is set: every window and ground column loses 26 s / 600 px per second, except on
// paused monitors.
void melt_piles(World& world);

}  // namespace korvel
