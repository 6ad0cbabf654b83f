/*
 * Runs the window scan against made-up windows, without a desktop. `scan_window` asks a probe
 * about one window and, if it qualifies, appends it to the list in the `ScanContext`, which also
 * carries the program's own windows, the monitors and a cache of verdicts by window id. The tests
 * cover which windows are listed, when one gets its top flag, and which questions the cache saves.
 * The id is 42 throughout, so whoever shares a verdict map between scans shares the verdict too.
 */
#include "shell/desktop_scan.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// The monitors meet at x = 1920, so a window can straddle both and its centre decides which one
// counts.
const Rect MON1{0, 0, 1920, 1080};
const Rect MON2{1920, 0, 3840, 1080};
const std::vector<Monitor> TWO_MONITORS{{MON1, {0, 0, 1920, 1040}}, {MON2, MON2}};

// The defaults describe a window that passes each check, so a test case names just the field that
// should change the outcome.
struct FakeWindow {
  bool visible = true;
  bool iconic = false;
  std::uint32_t ex_style = 0;
  std::int32_t title = 5;
  std::optional<std::string> cls = "Notepad";
  bool cloaked = false;
  std::optional<Rect> frame = Rect{100, 200, 900, 700};
  bool zoomed = false;
};

// Answers from a `FakeWindow` it refers to but does not own, so that window must outlive the
// probe. Two of the answers are counted, to show whether a scan asked again or used the cache.
class FakeProbe final : public WindowProbe {
 public:
  explicit FakeProbe(const FakeWindow& w) : w_(w) {}
  bool visible() override { return w_.visible; }
  bool iconic() override { return w_.iconic; }
  std::uint32_t ex_style() override {
    ++verdict_queries;
    return w_.ex_style;
  }
  std::int32_t title_length() override { return w_.title; }
  std::optional<std::string> class_name() override {
    ++class_queries;
    return w_.cls;
  }
  bool cloaked() override { return w_.cloaked; }
  std::optional<Rect> frame() override { return w_.frame; }
  bool zoomed() override { return w_.zoomed; }
  int verdict_queries = 0;
  int class_queries = 0;

 private:
  const FakeWindow& w_;
};

// Scans one window into a fresh list; nothing comes back when it was refused. The verdict map
// belongs to the caller, who can inspect it afterwards or carry it into another scan.
std::optional<DesktopWindow> scan_one(const FakeWindow& w, std::map<std::uint64_t, bool>& verdicts,
                                      std::span<const std::uint64_t> own = {}) {
  std::vector<DesktopWindow> out;
  ScanContext c{&out, own, TWO_MONITORS, &verdicts};
  FakeProbe probe(w);
  scan_window(42, probe, c);
  if (out.empty()) return std::nullopt;
  return out.front();
}

TEST(ScanWindow, KeepsOrdinaryTitledWindowsOnly) {
  struct Case {
    const char* name;
    FakeWindow w;
    bool kept;
  };
  // `EX_APPWINDOW` outweighs `EX_TOOLWINDOW` but not `EX_TRANSPARENT`. An unreadable class does
  // not rule a window out, while a missing rectangle does. The smallest size kept is 100 by 40: y
  // from 100 to 140 passes, to 139 does not.
  const Case cases[] = {
      {"ordinary", {}, true},
      {"hidden", {.visible = false}, false},
      {"minimised", {.iconic = true}, false},
      {"tool window", {.ex_style = EX_TOOLWINDOW}, false},
      {"tool window that is an app window", {.ex_style = EX_TOOLWINDOW | EX_APPWINDOW}, true},
      {"never activated", {.ex_style = EX_NOACTIVATE}, false},
      {"click-through", {.ex_style = EX_TRANSPARENT | EX_APPWINDOW}, false},
      {"untitled", {.title = 0}, false},
      {"desktop", {.cls = "Progman"}, false},
      {"desktop worker", {.cls = "WorkerW"}, false},
      {"taskbar", {.cls = "Shell_TrayWnd"}, false},
      {"second taskbar", {.cls = "Shell_SecondaryTrayWnd"}, false},
      {"class unreadable", {.cls = std::nullopt}, true},
      {"cloaked", {.cloaked = true}, false},
      {"no rectangle", {.frame = std::nullopt}, false},
      {"99 wide", {.frame = Rect{0, 100, 99, 300}}, false},
      {"100 by 40", {.frame = Rect{0, 100, 100, 140}}, true},
      {"100 by 39", {.frame = Rect{0, 100, 100, 139}}, false},
  };
  for (const Case& c : cases) {
    // A new map for each case: with a shared one, the first case's verdict on id 42 would answer
    // for those after it.
    std::map<std::uint64_t, bool> verdicts;
    EXPECT_EQ(scan_one(c.w, verdicts).has_value(), c.kept) << c.name;
  }
  std::map<std::uint64_t, bool> verdicts;
  // The same default window that was kept above is dropped once its id is among the program's own.
  const std::uint64_t own[] = {7, 42};
  EXPECT_FALSE(scan_one({}, verdicts, own));
}

// The monitor is looked up at the middle of the top edge: 1800 to 2200 gives 2000, on the second
// one. The top must then lie at least 2 below that monitor's top, so 1 fails and 2 passes. A top
// at 1080 is already outside, as the bottom edge is exclusive.
TEST(ScanWindow, TopFlagFollowsTheMonitorUnderTheTopEdgeCentre) {
  struct Case {
    Rect frame;
    bool zoomed;
    std::uint8_t top;
  };
  const Case cases[] = {
      {{100, 200, 900, 700}, false, 1},
      {{100, 1, 900, 700}, false, 0},      // t = mon.t + 1
      {{100, 2, 900, 700}, false, 1},
      {{100, -8, 900, 700}, false, 0},     // on the monitor's range, above its top
      {{100, -9, 900, 700}, false, 0},     // no monitor holds the top
      {{-8, -8, 1928, 1048}, true, 0},     // maximised: listed, never carries snow
      {{1800, 300, 2200, 500}, false, 1},  // centre 2000 on the second monitor
      {{1000, 1080, 1200, 1200}, false, 0},  // below every monitor
      {{-500, 300, -300, 500}, false, 0},  // left of every monitor
  };
  for (const Case& c : cases) {
    std::map<std::uint64_t, bool> verdicts;
    const auto w = scan_one({.frame = c.frame, .zoomed = c.zoomed}, verdicts);
    // A flag of 0 does not drop the window: each case must still be listed, with its frame
    // unchanged.
    ASSERT_TRUE(w);
    EXPECT_EQ(w->top, c.top) << c.frame.l << "," << c.frame.t;
    EXPECT_EQ(w->frame, c.frame);
  }
}

TEST(ScanWindow, TheVerdictCacheSavesTheQueriesUntilItIsEmptied) {
  std::map<std::uint64_t, bool> verdicts;
  FakeWindow untitled{.title = 0};
  EXPECT_FALSE(scan_one(untitled, verdicts));
  EXPECT_EQ(verdicts.at(42), false);
  // The window gets a title: still skipped while the verdict is cached.
  FakeWindow titled;
  // One context and one probe serve the three scans below, unlike in `scan_one`, so the counters
  // and the list add up: 0, then 1, then 2 entries.
  std::vector<DesktopWindow> out;
  ScanContext c{&out, {}, TWO_MONITORS, &verdicts};
  FakeProbe probe(titled);
  scan_window(42, probe, c);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(probe.verdict_queries, 0);
  // Without this the old refusal would hold for good, since a cached verdict is not checked
  // against the new title.
  verdicts.clear();
  scan_window(42, probe, c);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(probe.class_queries, 1);
  // Accepted and cached: the class is not asked again, visibility and the rectangle are.
  scan_window(42, probe, c);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(probe.class_queries, 1);
}

}  // namespace
}  // namespace korvel
