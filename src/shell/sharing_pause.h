// The snowmen's shyness while the screen is shared, and the snow hiding with them: the timers
// of the frame step over the sharing state it is given.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "ui/snow_state.h"
#include "shell/frame_driver.h"

namespace korvel {

struct World;

struct ShyState {
  std::optional<Clock::time_point> clock;                      // the previous frame
  float unshared_for = std::numeric_limits<float>::infinity();  // s since sharing was last seen
  float hidden_for = 0;                                         // s the snowmen have been hidden
};

struct ShyFacts {
  ShyMode mode = ShyMode::Off;  // SHY_MODE
  bool sharing = false;         // SCREEN_SHARING: the watcher saw a sharing sign
  bool hide_snow = false;       // SHY_HIDE_SNOW
  bool shy_paused = false;      // the snow is paused for sharing already
  bool dressed_snowman = false; // some standing snowman's top ball wears a dress
};

struct ShyOutcome {
  bool hidden = false;     // the snowmen keep out of sight
  bool hide_snow = false;  // the snow pauses with them
  bool hurry = false;      // hiding snowmen hurry off: the mode is WhileSharing
};

ShyOutcome advance_shy(ShyState& state, const ShyFacts& facts, Clock::time_point now);

// Some snowman that is not hidden, with members, has a dressed top ball.
bool has_dressed_snowman(const World& world);

}  // namespace korvel
