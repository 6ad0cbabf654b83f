/*
 * Checks when a frame may rest instead of running. note_running_frame arms a RestWatch with the
 * facts a running frame ended on and the marks it saw; rest_frame_due then compares fresh marks
 * with the noted ones. The table tests start from a baseline that does rest and alter one thing,
 * so a failure names the input that was missed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/rest.h"

namespace korvel {
namespace {

// Intensity, snow kind, weather and paused monitors keep their defaults here, so the cases that
// change them must use other values than the defaults.
RestMarks marks() {
  RestMarks m;
  m.last_input = 1000;
  m.cursor_valid = true;
  m.cursor_x = 10;
  m.cursor_y = 20;
  m.snowing = false;
  m.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  return m;
}

RestFacts at_rest() {
  RestFacts f;
  f.world_at_rest = true;
  f.overlays_current = true;
  return f;
}

TEST(RestFrames, RestWhileNothingChangedSinceARunningFrameAtRest) {
  RestWatch watch;
  EXPECT_FALSE(rest_frame_due(watch, marks(), false, false));  // no running frame yet
  // Arming needs a running frame; the same call one line earlier was refused for want of it.
  note_running_frame(watch, at_rest(), marks());
  EXPECT_TRUE(rest_frame_due(watch, marks(), false, false));
  EXPECT_FALSE(rest_frame_due(watch, marks(), true, false));   // a window changed
  EXPECT_FALSE(rest_frame_due(watch, marks(), false, true));   // a press or request waits
  end_rest(watch);
  EXPECT_FALSE(rest_frame_due(watch, marks(), false, false));
}

TEST(RestFrames, ARunningFrameThatLeavesWorkDoesNotRest) {
  const std::vector<std::pair<std::string, std::function<void(RestFacts&)>>> cases = {
      {"the World moves", [](RestFacts& f) { f.world_at_rest = false; }},
      {"snow falls", [](RestFacts& f) { f.rate = 0.5f; }},
      {"a window is dragged", [](RestFacts& f) { f.drag_active = true; }},
      {"an overlay waits for its picture", [](RestFacts& f) { f.overlays_current = false; }},
  };
  for (const auto& [what, change] : cases) {
    RestWatch watch;
    RestFacts facts = at_rest();
    change(facts);
    // The marks stay equal on both sides, so only the facts can refuse the rest.
    note_running_frame(watch, facts, marks());
    EXPECT_FALSE(rest_frame_due(watch, marks(), false, false)) << what;
  }
}

TEST(RestFrames, AnyChangedMarkBringsRunningFramesBack) {
  const std::vector<std::pair<std::string, std::function<void(RestMarks&)>>> cases = {
      {"input", [](RestMarks& m) { m.last_input += 1; }},
      {"the cursor moved", [](RestMarks& m) { m.cursor_x += 1; }},
      {"the cursor was lost", [](RestMarks& m) { m.cursor_valid = false; }},
      {"snow switched on", [](RestMarks& m) { m.snowing = true; }},
      {"another amount", [](RestMarks& m) { m.intensity = AmountLevel::Heavy; }},
      {"another snow kind", [](RestMarks& m) { m.snow_kind = SnowKind::WetSticky; }},
      {"the weather", [](RestMarks& m) { m.weather = WeatherSnow{}; }},
      {"a paused monitor", [](RestMarks& m) { m.paused_rects = {{0, 0, 1920, 1080}}; }},
      {"the monitors", [](RestMarks& m) { m.monitors.clear(); }},
  };
  for (const auto& [what, change] : cases) {
    RestWatch watch;
    note_running_frame(watch, at_rest(), marks());
    // Here the watch is armed, and the fresh marks alone differ from the noted ones.
    RestMarks now = marks();
    change(now);
    EXPECT_FALSE(rest_frame_due(watch, now, false, false)) << what;
  }
}

}  // namespace
}  // namespace korvel
