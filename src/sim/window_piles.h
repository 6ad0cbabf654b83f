// The window phase of the step: the frame's windows, the visible window tops with their depths,
// and the pile of every window that carries snow, made when the window shows up, following its
// position and width, and falling down when the window is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "sim/pile.h"
#include "sim/window_motion.h"

namespace korvel {

struct World;
struct FrameInput;

// Snow spilled over a window pile's end, made a clump after the ground piles relaxed.
struct EndSpill {
  float x = 0, y = 0;  // px
  float vx = 0;        // px/s
  float amount = 0;    // px
};

// A drop about to fall from an icicle of a window.
struct Drip {
  float x = 0, y = 0;        // px
  std::uint64_t window = 0;  // the window whose icicle drips
};

// Working lists of the pile phases, kept in the World so that warm frames allocate nothing.
struct PileScratch {
  std::vector<std::uint8_t> cover;    // per ground column: a window stands on it (no relaxation)
  PileEvents events;                  // what the windows' motion does to their snow this frame
  std::vector<EndSpill> end_spills;   // the frame's spilled snow, until the ground relaxed
  std::vector<Drip> drips;            // the frame's drops, until every pile was seen
  std::vector<float> old_heights;     // a resized pile's heights before the resize
  std::vector<Icicle> cut_icicles;    // icicles no longer under a narrowed window
  std::vector<float> crests;          // per pile in handle order: its highest column at most, from
                                      // the relaxation to the icicles of one frame (none: unknown)
};

// The depth of a window surface with n overlapping windows in front of it: 0.801 for the
// frontmost, halving toward 0.301 behind more windows.
float surface_depth_for(int n);

// The depth of the window's surface (the first with its handle); none when no top of it shows.
std::optional<float> window_surface_depth(const World& world, std::uint64_t window);

// Where snow leaving a window's pile starts: just behind that window's surface, 0.5 without one.
float depth_behind_window(const World& world, std::uint64_t window);

// Copies the frame's windows and rebuilds the surfaces with their depths.
void update_surfaces(World& world, const FrameInput& input);

// Finds, makes, resizes and follows the pile of every window that may carry snow, lets the
// icicles beyond a narrowed window's edge fall, and carries out what the windows' motion does to
// their snow. Motion is timed on the frame input's own clock, not the step's capped one.
void update_window_piles(World& world, const FrameInput& input);

// Piles whose window was not in this frame (or lost its top flag) fall down as clumps, in
// ascending handle order, with their icicles.
void drop_vanished_piles(World& world);

}  // namespace korvel
