/*
 * Checks how a monitor list is ordered, what box encloses it and how rectangles and monitors print
 * as text. Entries with a primary flag go into order_monitors in the system's order and come out
 * as plain monitors, which the tests compare by edges or feed to virtual_screen. The order has to
 * be stable, so that two listings of an unchanged system compare equal.
 */
#include "shell/monitors.h"

#include <gtest/gtest.h>

#include "core/geometry_text.h"

namespace korvel {
namespace {

// The work area is the monitor less a 40-pixel strip at the bottom: entry(true, 0, 0) gives a work
// area of {0, 0, 1920, 1040}.
MonitorEntry entry(bool primary, std::int32_t l, std::int32_t t, std::int32_t w = 1920, std::int32_t h = 1080) {
  const Rect r{l, t, l + w, t + h};
  return MonitorEntry{primary, Monitor{r, Rect{r.l, r.t, r.r, r.b - 40}}};
}

TEST(MonitorOrder, PrimaryFirstThenLeftThenTop) {
  struct Case {
    const char* name;
    std::vector<MonitorEntry> in;
    std::vector<std::int32_t> lefts;  // expected order by left edge
    std::vector<std::int32_t> tops;   // expected order by top edge
  };
  const std::vector<Case> cases = {
      {"primary on the right", {entry(false, -1920, 0), entry(true, 0, 0)}, {0, -1920}, {0, 0}},
      {"shared left edge, smaller top first",
       {entry(true, 0, 0), entry(false, 1920, 500), entry(false, 1920, -600)},
       {0, 1920, 1920},
       {0, -600, 500}},
      {"primary not first in the system's list",
       {entry(false, 3840, 0), entry(false, 1920, 0), entry(true, 0, 0)},
       {0, 1920, 3840},
       {0, 0, 0}},
      {"one monitor", {entry(true, 0, 0)}, {0}, {0}},
      {"no monitor", {}, {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Monitor> out = order_monitors(c.in);
    // Stops the test on a wrong count, because the loop indexes lefts and tops by positions in
    // out. Both lists of a case must therefore be equally long.
    ASSERT_EQ(out.size(), c.lefts.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].rect.l, c.lefts[i]) << c.name << " #" << i;
      EXPECT_EQ(out[i].rect.t, c.tops[i]) << c.name << " #" << i;
    }
  }
}

TEST(MonitorOrder, EqualKeysKeepTheSystemOrderAndRepeatListingsAreEqual) {
  // Two non-primary monitors with the same top-left corner, told apart by their size.
  const std::vector<MonitorEntry> in = {entry(false, 1920, 0, 800, 600), entry(true, 0, 0),
                                        entry(false, 1920, 0, 1024, 768)};
  const std::vector<Monitor> a = order_monitors(in);
  ASSERT_EQ(a.size(), 3u);
  // The 800-pixel monitor was listed first, so its right edge, 2720, must come before 2944.
  EXPECT_EQ(a[1].rect.r, 1920 + 800);
  EXPECT_EQ(a[2].rect.r, 1920 + 1024);
  EXPECT_EQ(a, order_monitors(in));
}

TEST(MonitorOrder, VirtualScreenIsTheBoundingBox) {
  const std::vector<Monitor> two = order_monitors({entry(false, -1920, -200), entry(true, 0, 0)});
  // Left and top come from the second monitor, right and bottom from the primary, since the second
  // one ends at 0 and 880.
  EXPECT_EQ(virtual_screen(two), (Rect{-1920, -200, 1920, 1080}));
  // Without monitors the result is a 1920 by 1080 screen at the origin, not an empty rectangle.
  EXPECT_EQ(virtual_screen({}), (Rect{0, 0, 1920, 1080}));
}

TEST(MonitorText, DebugForms) {
  EXPECT_EQ(debug_text(Rect{-1920, 0, 0, 1080}), "Rect { l: -1920, t: 0, r: 0, b: 1080 }");
  EXPECT_EQ(debug_text(std::span<const Monitor>{}), "[]");
  const std::vector<Monitor> two = {Monitor{Rect{0, 0, 10, 10}, Rect{0, 0, 10, 8}},
                                    Monitor{Rect{10, 0, 20, 10}, Rect{10, 0, 20, 10}}};
  EXPECT_EQ(debug_text(two),
            "[Monitor { rect: Rect { l: 0, t: 0, r: 10, b: 10 }, work: Rect { l: 0, t: 0, r: 10, b: 8 } }, "
            "Monitor { rect: Rect { l: 10, t: 0, r: 20, b: 10 }, work: Rect { l: 10, t: 0, r: 20, b: 10 } }]");
}

}  // namespace
}  // namespace korvel
