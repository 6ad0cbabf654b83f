// A press or release of the left button that the mouse hook captured (swallowed): the hook
// queues them in the order it saw them and the frame step hands that list to the simulation
// as it is.
#pragma once

#include <cstdint>

namespace korvel {

struct GrabEvent {
  std::int32_t x = 0;    // screen px
  std::int32_t y = 0;    // screen px
  bool pressed = false;  // the press; false for its release
  friend bool operator==(const GrabEvent&, const GrabEvent&) = default;
};

}  // namespace korvel
