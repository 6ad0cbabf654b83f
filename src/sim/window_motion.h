// What snow does when its window moves briskly, decided from the window's own rectangle between
// frames: a sharp downward jolt breaks the pile, a hard sideways pull makes it slide over the
// trailing end, shaking throws ever more of it off, and a very fast move flings some away.
#pragma once

#include <cstdint>
#include <vector>

namespace korvel {

struct World;
struct Pile;

struct PileBreak {
  std::uint64_t window = 0;
  float ay = 0;         // the window's downward acceleration, px/s^2
  float threshold = 0;  // px/s^2
  float ox = 0, oy = 0; // the window's velocity before the jolt, px/s
};

struct PileSlide {
  std::uint64_t window = 0;
  std::int32_t k = 0;  // whole columns to shift; the sign is the direction
  float vx = 0;        // x velocity of the sliding snow, px/s
  float vy = 0;        // the window's y velocity, px/s
};

struct PileThrow {
  std::uint64_t window = 0;
  float vx = 0, vy = 0;  // px/s
  float fraction = 0;    // share of the snow thrown
  float spread = 0;      // px/s
};

// The events of one window phase, carried out after every window was seen.
struct PileEvents {
  std::vector<PileBreak> breaks;
  std::vector<PileSlide> slides;
  std::vector<PileThrow> throws;
};

// Records the window's position (its pile's rect as of this frame) at the motion clock `now`
// and queues what its motion does to the snow.
void track_window_motion(World& world, std::uint64_t window, Pile& pile, double now, PileEvents& events);

// All breaks, then all slides, then all throws, each in the order queued; empties the lists.
void carry_out_pile_events(World& world, PileEvents& events);

}  // namespace korvel
