// Frame inputs built by hand for the simulation tests: monitors, windows in z-order (front
// first) and a cursor, and a World stepped with them for a number of frames.
#pragma once

#include <cstdint>

#include "sim/sim.h"

namespace korvel::test {

// A monitor with the taskbar along its bottom edge.
Monitor monitor(Rect rect, std::int32_t taskbar = 40);

// A World as the shell builds it, at the given seed and scale.
World test_world(std::uint64_t seed = 1, float scale = 1);

// Builds a FrameInput one piece at a time; every call returns the builder.
class Frames {
 public:
  Frames();  // one 1920 x 1080 monitor, medium snow, 60 frames a second, no cursor
  Frames& no_monitors();
  Frames& add_monitor(Rect rect, std::int32_t taskbar = 40);
  // Windows go behind the ones added before: the first added is the front-most.
  Frames& add_window(std::uint64_t hwnd, Rect frame, bool top = true);
  Frames& clear_windows();
  Frames& cursor(float x, float y);
  Frames& no_cursor();
  Frames& shift(bool held);
  Frames& rate(float rate);
  Frames& dt(float seconds);
  Frames& pause(Rect rect);
  Frames& resume();
  const FrameInput& input() const { return input_; }
  operator const FrameInput&() const { return input_; }

 private:
  FrameInput input_;
};

// Steps the world n times with the same input.
void run_frames(World& world, const FrameInput& input, int n);

}  // namespace korvel::test
