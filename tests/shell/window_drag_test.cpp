#include "shell/window_drag.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using namespace std::chrono_literals;

TEST(DetectDrag, AMovedWindowWithTheButtonDownHoldsForSevenTenths) {
  DragState s;
  const Clock::time_point t0{};
  std::vector<DesktopWindow> scan{{1, {100, 100, 500, 400}, 1}, {2, {600, 100, 900, 400}, 1}};
  EXPECT_FALSE(detect_drag(s, scan, true, 1.5f, t0));  // first sight: nothing to compare
  scan[0].frame = {110, 120, 510, 420};
  EXPECT_FALSE(detect_drag(s, scan, false, 1.5f, t0 + 30ms));  // moved without the button
  scan[0].frame = {130, 120, 530, 420};
  EXPECT_TRUE(detect_drag(s, scan, true, 1.5f, t0 + 60ms));
  // Union of old and new, grown by floor(40 s), floor(220 s), floor(40 s), floor(60 s).
  EXPECT_EQ(s.drag_rect, (Rect{110 - 60, 120 - 330, 530 + 60, 420 + 90}));
  EXPECT_TRUE(detect_drag(s, scan, false, 1.5f, t0 + 60ms + 690ms));
  EXPECT_FALSE(detect_drag(s, scan, false, 1.5f, t0 + 60ms + 700ms));
  EXPECT_FALSE(s.drag_rect);
}

TEST(DetectDrag, ALiveHoldMergesTheNextMove) {
  DragState s;
  const Clock::time_point t0{};
  std::vector<DesktopWindow> scan{{1, {100, 500, 500, 800}, 1}};
  detect_drag(s, scan, true, 1, t0);
  scan[0].frame = {101, 500, 501, 800};
  EXPECT_TRUE(detect_drag(s, scan, true, 1, t0 + 10ms));
  const Rect first = *s.drag_rect;
  scan[0].frame = {1001, 500, 1401, 800};
  EXPECT_TRUE(detect_drag(s, scan, true, 1, t0 + 20ms));
  EXPECT_EQ(s.drag_rect->l, first.l);
  EXPECT_EQ(s.drag_rect->r, 1401 + 40);
  EXPECT_EQ(s.hold_until, t0 + 20ms + 700ms);
  // A window that closed is forgotten; one that came back is new again.
  EXPECT_TRUE(detect_drag(s, {}, true, 1, t0 + 30ms));
  EXPECT_TRUE(s.window_rects.empty());
}

}  // namespace
}  // namespace korvel
