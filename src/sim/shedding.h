// Snow leaving a window pile as clumps: a share of every column thrown off (a shaken or flung
// window, or all of it when the window vanishes), whole columns sliding over an end, runs of
// columns breaking off at a jolt. The clumps start on the snow's surface over the window's
// rounded corners, the same shape the drawing gives the pile.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"

namespace korvel {

struct World;

// How a shed throws its snow.
struct ShedThrow {
  float fraction = 1;   // share of every column taken, 0..1
  Vec2 velocity;        // px/s
  float spread = 0;     // E, px/s
  bool falling = false; // the snow just falls (a vanished window): no upward lift
};

// Lowers every height by the fraction and throws that snow off as clumps, one to eight per pair
// of columns. With a source window the clumps start just behind it and neither hit it nor land
// back on it for a moment, and those over a rounded corner start beside the window.
void shed_pile(World& world, std::optional<std::uint64_t> source, const Rect& rect, float r,
               std::vector<float>& heights, const ShedThrow& how);

// Shifts the heights by |k| whole columns (at most 12) the way k points and lets the columns
// pushed past that end fall as up to four clumps each, placed down the window's corner.
void shift_pile(World& world, std::uint64_t window, const Rect& rect, std::vector<float>& heights, std::int32_t k,
                float vx, float vy);

// A jolt of downward acceleration `ay` breaks off the runs of columns whose strength (the
// threshold, varied along the edge by a noise fixed per window) it exceeds; they fall as slabs
// with the window's old velocity.
void break_pile(World& world, std::uint64_t window, const Rect& rect, std::vector<float>& heights, float ay,
                float threshold, Vec2 old_velocity);

// Moves the particles appended since index `first` back by their own velocity times the frame
// time, so that the particle phase of this step brings them to where they were placed.
void move_back_new_particles(World& world, std::size_t first);

}  // namespace korvel
