// The frame step's own decisions for one frame over 50 top-level windows on two monitors: the
// scan's verdicts (cached, as in every frame but one in five seconds' worth), the drag
// detection, the pause rules, the snowfall rate and the statistics. The system queries behind
// the probe are answered from memory, so this measures the frame's own bookkeeping.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shell/desktop_scan.h"
#include "shell/frame_stats.h"
#include "shell/pause.h"
#include "shell/sharing_pause.h"
#include "shell/snowfall_rule.h"
#include "shell/window_drag.h"

namespace korvel {
namespace {

// Two equal screens side by side, each work area 40 px shorter than its screen. The left edges
// that desktop() deals out run from 50 to at most 4549, so its windows fall on both.
const std::vector<Monitor> MONITORS{{{0, 0, 2560, 1440}, {0, 0, 2560, 1400}},
                                    {{2560, 0, 5120, 1440}, {2560, 0, 5120, 1400}}};

struct MemoryWindow {
  std::uint64_t hwnd = 0;
  std::uint32_t ex_style = 0;
  std::int32_t title = 12;
  std::string cls;
  Rect frame;
};

// Answers from the MemoryWindow it refers to, which must outlive the probe. The fixed answers
// describe a window that is shown, neither minimised, maximised nor cloaked, so windows differ
// only in style, title, class and frame.
class MemoryProbe final : public WindowProbe {
 public:
  explicit MemoryProbe(const MemoryWindow& w) : w_(w) {}
  bool visible() override { return true; }
  bool iconic() override { return false; }
  std::uint32_t ex_style() override { return w_.ex_style; }
  std::int32_t title_length() override { return w_.title; }
  std::optional<std::string> class_name() override { return w_.cls; }
  bool cloaked() override { return false; }
  std::optional<Rect> frame() override { return w_.frame; }
  bool zoomed() override { return false; }

 private:
  const MemoryWindow& w_;
};

// The layout depends on the index alone, so every run scans the same desktop. Window 7 gets l = 50
// + 1687 = 1737 and t = 60 + 959 % 900 = 119, and is 300 wide and 360 high. Of 50 windows, five
// have the tray class and nine the tool style; windows 0 and 30 have both.
std::vector<MemoryWindow> desktop(std::size_t count) {
  std::vector<MemoryWindow> out;
  for (std::size_t i = 0; i < count; ++i) {
    MemoryWindow w;
    w.hwnd = 0x10000 + i * 16;
    const std::int32_t l = static_cast<std::int32_t>(50 + (i * 241) % 4500);
    const std::int32_t t = static_cast<std::int32_t>(60 + (i * 137) % 900);
    w.frame = {l, t, l + 300 + static_cast<std::int32_t>(i % 7) * 60, t + 200 + static_cast<std::int32_t>(i % 5) * 80};
    w.cls = i % 10 == 0 ? "Shell_TrayWnd" : "ApplicationFrameWindow";
    w.ex_style = i % 6 == 0 ? EX_TOOLWINDOW : 0;
    out.push_back(std::move(w));
  }
  return out;
}

void BM_FrameBookkeeping50Windows(benchmark::State& state) {
  std::vector<MemoryWindow> windows = desktop(50);
  const std::uint64_t own[] = {1, 2};
  // The state from here to frame_no outlives the iterations, since each frame builds on the last;
  // the scan list is built anew inside the loop.
  std::map<std::uint64_t, bool> verdicts;
  DragState drag;
  ShyState shy;
  FrameStats window_stats, total_stats;
  std::vector<ScreenPause> pauses;
  std::vector<Rect> paused_rects;
  std::optional<std::string> pause_reason;
  bool shy_paused = false;
  std::string shy_reason = "sharing screen";
  Clock::time_point now{};
  std::size_t frame_no = 0;
  for (auto _ : state) {
    // Simulated time: the drag and sharing rules see steady 33.3 ms frames however fast the loop
    // runs.
    now += std::chrono::microseconds(33333);
    // One window moves a little every frame, as in a drag.
    windows[7].frame.l += 1;
    // Both edges shift together, so the width stays 300 px: a move, not a resize.
    windows[7].frame.r += 1;
    std::vector<DesktopWindow> scan;
    scan.reserve(64);
    ScanContext context{&scan, own, MONITORS, &verdicts};
    for (const MemoryWindow& w : windows) {
      MemoryProbe probe(w);
      scan_window(w.hwnd, probe, context);
    }
    const bool dragging = detect_drag(drag, scan, true, 1.0f, now);
    // Cleared after the scan, so frame 150 still uses the cache and frame 151 fills it again: 150
    // x 33333 us is about 5 s.
    if (++frame_no % 150 == 0) verdicts.clear();

    const auto line = update_pause_reason(pause_reason, away_reason({}));
    ScreenFacts screen;
    screen.foreground.exists = true;
    screen.foreground.visible = true;
    screen.foreground.class_name = "ApplicationFrameWindow";
    screen.foreground.monitor = MONITORS[0].rect;
    // Window 3 is {773, 471, 1253, 911}, far smaller than the first screen it lies on.
    screen.foreground.rect = windows[3].frame;
    screen.foreground.style = 0x00CF0000;
    const auto screen_lines = update_screen_pauses(pauses, paused_rects, screen_pause_list(screen));
    const ShyOutcome shy_out = advance_shy(shy, {ShyMode::WhileSharing, false, true, shy_paused, false}, now);
    // Needs the results of the two calls above: hide_snow from the sharing rule, and paused_rects
    // as the screen pauses leave it.
    const PauseDecision d = decide_pause(
        {false, shy_out.hide_snow, all_monitors_paused(MONITORS, paused_rects), ShyMode::WhileSharing}, shy_paused,
        shy_reason);
    const float rate = snowfall_rate(true, AmountLevel::Blizzard, std::nullopt, false);
    FrameTimes t;
    t.enum_us = 40;
    t.step_us = 900;
    t.presented = true;
    add_frame(window_stats, t);
    add_frame(total_stats, t);
    benchmark::DoNotOptimize(line);
    benchmark::DoNotOptimize(screen_lines);
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(rate);
    benchmark::DoNotOptimize(dragging);
    benchmark::DoNotOptimize(scan.data());
  }
}
BENCHMARK(BM_FrameBookkeeping50Windows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
