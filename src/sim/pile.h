// The snow on the top edges of windows: the visible window tops with their depths, and the pile
// of each window that carries snow.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"

namespace korvel {

// One window of the frame, front first, whether or not snow may lie on it.
struct WindowRect {
  std::uint64_t hwnd = 0;  // window handle
  Rect rect;               // frame rectangle
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// A visible window top, with the depth that tells which windows lie in front of which.
struct Surface {
  Rect rect;                 // the window's frame rectangle
  std::uint64_t window = 0;  // window handle
  float depth = 0;           // 0.301 + 0.5 x 0.5^n, n the overlapping windows in front; 0.801 frontmost
  friend bool operator==(const Surface&, const Surface&) = default;
};

// One recent position of a window.
struct TrackSample {
  double time = 0;  // World clock, s
  float left = 0;   // px
  float top = 0;    // px
  friend bool operator==(const TrackSample&, const TrackSample&) = default;
};

// One recent velocity of a window.
struct VelocitySample {
  double time = 0;  // World clock, s
  float vx = 0;     // px/s
  float vy = 0;     // px/s
  friend bool operator==(const VelocitySample&, const VelocitySample&) = default;
};

// An icicle under a window's bottom edge.
struct Icicle {
  float root_x = 0;       // x of the root from the window's left edge, px
  float length = 0;       // current length below the bottom edge, px
  float full_length = 0;  // length it grows towards, px
  float width = 0;        // width at the root, px
  float bend = 0;         // sideways offset of the tip at full length, px
  float drip_timer = 0;   // seconds until the next drop falls while melting
  friend bool operator==(const Icicle&, const Icicle&) = default;
};

// The snow on one window's top edge, keyed by window handle in the World.
struct Pile {
  std::vector<float> heights;                // px above the top edge per 2-px column from the left; >= 0
  std::vector<TrackSample> track;            // the window's recent positions
  std::vector<VelocitySample> velocities;    // the window's recent velocities
  std::vector<double> reversals;             // World times of the window's recent fast reversals
  std::vector<Icicle> icicles;               // icicles under the bottom edge
  Rect rect;                                 // the window's frame rectangle as of this frame
  double shift_total = 0;                    // px moved sideways by whole-column shifts
  float prev_top = 0;                        // the window's top in the previous frame, px
  float prev_left = 0;                       // the window's left in the previous frame, px
  float slide_vel = 0;                       // sideways velocity of sliding snow, px/s
  float slide_acc = 0;                       // slide distance not yet whole columns, -2..2 px
  float laden_time = 0;                      // seconds the pile has been thick enough for icicles
  std::uint8_t seen = 1;                     // the window was in this frame's input with snow allowed
  std::int8_t last_dir = 0;                  // last fast sideways motion: -1 left, +1 right, 0 none
  friend bool operator==(const Pile&, const Pile&) = default;
};

}  // namespace korvel
