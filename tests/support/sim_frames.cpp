/*
 * Fills one FrameInput through chained setters that keep what earlier calls set, then feeds it
 * unchanged to step. Lists grow with each call until their clearing call, while single values are
 * overwritten.
 */
#include "support/sim_frames.h"

namespace korvel::test {

Monitor monitor(Rect rect, std::int32_t taskbar) {
  Rect work = rect;
  // A 1080 px high monitor with a 40 px taskbar keeps a work area down to 1040.
  work.b -= taskbar;
  return {rect, work};
}

World test_world(std::uint64_t seed, float scale) { return new_world(seed, scale); }

Frames::Frames() {
  input_.monitors.push_back(monitor({0, 0, 1920, 1080}));
  input_.rate = 1;
  input_.dt = 1.0f / 60;
}

Frames& Frames::no_monitors() {
  input_.monitors.clear();
  return *this;
}

Frames& Frames::add_monitor(Rect rect, std::int32_t taskbar) {
  // Comes on top of the default monitor unless no_monitors was called before.
  input_.monitors.push_back(monitor(rect, taskbar));
  return *this;
}

Frames& Frames::add_window(std::uint64_t hwnd, Rect frame, bool top) {
  input_.windows.push_back({hwnd, frame, static_cast<std::uint8_t>(top ? 1 : 0)});
  return *this;
}

Frames& Frames::clear_windows() {
  input_.windows.clear();
  return *this;
}

Frames& Frames::cursor(float x, float y) {
  input_.cursor_valid = 1;
  input_.cursor = {x, y};
  return *this;
}

Frames& Frames::no_cursor() {
  // The last position stays in the input; only the flag marks it as not valid.
  input_.cursor_valid = 0;
  return *this;
}

Frames& Frames::shift(bool held) {
  input_.shift = held;
  return *this;
}

Frames& Frames::rate(float rate) {
  input_.rate = rate;
  return *this;
}

Frames& Frames::dt(float seconds) {
  input_.dt = seconds;
  return *this;
}

Frames& Frames::pause(Rect rect) {
  // Paused areas add up until resume drops them all at once.
  input_.paused.push_back(rect);
  return *this;
}

Frames& Frames::resume() {
  input_.paused.clear();
  return *this;
}

void run_frames(World& world, const FrameInput& input, int n) {
  for (int i = 0; i < n; ++i) step(world, input);
}

}  // namespace korvel::test
