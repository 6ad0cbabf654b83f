// The cursor as the simulation sees it, and the wake of vortices a fast cursor leaves.
#pragma once

#include <cstdint>

namespace korvel {

// The cursor of one frame, physical pixels of the virtual screen.
struct CursorSample {
  std::int32_t present = 0;  // 1 present, 0 absent
  float x = 0;
  float y = 0;
  friend bool operator==(const CursorSample&, const CursorSample&) = default;
};

// One vortex of the cursor's wake; 16 of them form a circular buffer in the World.
struct TrailRecord {
  float x = 0, y = 0;    // position, px
  float vx = 0, vy = 0;  // drift, px/s
  float swirl = 0;       // current signed strength, px/s
  float swirl0 = 0;      // strength at birth, px/s
  float age = 0;         // seconds since birth
  bool alive = false;    // the record is in use
  friend bool operator==(const TrailRecord&, const TrailRecord&) = default;
};

constexpr int TRAIL_RECORDS = 16;

}  // namespace korvel
