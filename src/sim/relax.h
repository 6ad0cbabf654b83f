// Piles keep the slope their snow kind allows: steps between neighbouring 2-px columns steeper
// than the angle of repose even out to the (possibly shallower) slide angle. And all piles melt
// while the weather is above freezing.
#pragma once

#include <cstddef>

namespace korvel {

struct World;

// The relaxation's own clock: 60 passes a second of simulated time at any frame rate (a pass
// per frame would settle snow four times faster at 240 frames a second than at 60), at most
// four in a frame, the sweep direction turning with every frame that runs passes.
struct RelaxClock {
  float carry = 0;            // passes owed from earlier frames, 0..1
  int passes = 0;             // passes of this frame
  bool left_to_right = false; // sweep direction of this frame
  friend bool operator==(const RelaxClock&, const RelaxClock&) = default;
};

// Counts this frame's passes; called once per step before the piles relax.
void advance_relax_clock(World& world);

// The largest step allowed between neighbouring columns, and the step left after snow moved.
struct ReposeSteps {
  float limit;  // 2 tan(repose_angle)
  float rest;   // 2 tan(min(slide_angle, repose_angle))
};
ReposeSteps repose_steps(float repose_angle, float slide_angle);

// One pass over the neighbour pairs of h[0..n), left to right or right to left; each pair sees
// what the pair before it wrote.
void relax_pass(float* h, std::size_t n, const ReposeSteps& steps, bool left_to_right);

// Advances the relaxation clock and relaxes every window pile, queueing the snow heaped above
// 9 s at an end to spill over it (spawn_end_spills).
void relax_window_piles(World& world);

// The ground piles, with this frame's passes, leaving alone the stretches where a window stands
// on the ground.
void relax_ground_piles(World& world);

// The snow spilled over the window piles' ends becomes clumps.
void spawn_end_spills(World& world);

// Whether a relaxation pass would move no snow: no step between neighbouring columns of a
// window pile or of an uncovered ground stretch beyond the angle of repose, and no window pile's
// end heaped high enough to spill. Piles on paused monitors count as settled, as they do not relax.
bool piles_settled(const World& world);

// While `melt` is set: every window and ground column loses 26 s / 600 px per second, except on
// paused monitors.
void melt_piles(World& world);

}  // namespace korvel
