/*
 * Pins the frame statistics as exact text, first from sums filled through add_frame, then through
 * keep_frame_stats, which is given a time with each frame and returns the lines due at that
 * moment. The times are made up from t0, so the expected figures follow from the frames fed in.
 * The last test checks the period between frames.
 */
#include "shell/frame_stats.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using namespace std::chrono_literals;

TEST(FrameStatsLines, AveragesAndWorstValues) {
  FrameStats s;
  // With no frames added the averages print 0 instead of dividing by a zero count.
  EXPECT_EQ(first_stats_line("cpu", s),
            "first 5s: renderer=cpu frames=0 worst_present_us=0 worst_frame_us=0 avg_present_us=0 avg_render_us=0 "
            "avg_step_us=0 avg_enum_us=0");
  add_frame(s, {.enum_us = 10, .step_us = 100, .render_us = 1000, .present_us = 300, .frame_us = 2000,
                .presented = true});
  // presented is left out and so false, which counts this frame as skipped, yet its times still
  // enter the averages: present gives (300 + 100) / 2 = 200, and enum (10 + 21) / 2 = 15.5 prints
  // as 15.
  add_frame(s, {.enum_us = 21, .step_us = 201, .render_us = 2001, .present_us = 100, .frame_us = 2500});
  EXPECT_EQ(s.presented, 1u);
  EXPECT_EQ(s.skipped, 1u);
  EXPECT_EQ(first_stats_line("gpu", s),
            "first 5s: renderer=gpu frames=2 worst_present_us=300 worst_frame_us=2500 avg_present_us=200 "
            "avg_render_us=1500 avg_step_us=150 avg_enum_us=15");
  const StatsContext c{.renderer = "cpu", .seconds = 60.2, .virtual_rect = {0, 0, 3840, 1080}, .monitors = 2,
                       .particles = 812, .window_piles = 3, .power_saving = false, .idle_seconds = 12.6};
  // Idle seconds round to the nearest, 12.6 to 13, while the averages drop their fraction.
  EXPECT_EQ(stats_line(c, s),
            "stats: renderer=cpu fps=0.0 presented=1 skipped=1 enum_windows_us=15 step_us=150 render_us=1500 "
            "present_us=200 worst_present_us=300 virtual=3840x1080 monitors=2 particles=812 windows=3 "
            "battery=false idle_s=13");
  FrameStats many;
  for (int i = 0; i < 1800; ++i) add_frame(many, {.presented = true});
  EXPECT_NE(stats_line({.renderer = "gpu", .seconds = 60, .power_saving = true}, many).find("fps=30.0 presented=1800"),
            std::string::npos);
  // A negative span clamps to 0 and a part of a microsecond is dropped.
  EXPECT_EQ(whole_us(-5ms), 0u);
  EXPECT_EQ(whole_us(1500ns), 1u);
}

// Over a run's clock: "first 5s" once, from the sums since the start; "stats:" each time the
// window has lasted 60 s, over that window alone, which then starts again.
TEST(FrameStatsKeeping, TheFirstLineOnceAndTheWindowLineEverySixtySeconds) {
  const Clock::time_point t0{};
  StatsKeeping k;
  k.started_at = t0;
  k.window_at = t0;
  const StatsContext c{.renderer = "cpu"};
  const FrameTimes presented{.enum_us = 10, .presented = true};
  EXPECT_TRUE(keep_frame_stats(k, presented, t0 + 4999ms, c).empty());
  const std::vector<std::string> first = keep_frame_stats(k, presented, t0 + 5s, c);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].rfind("first 5s: renderer=cpu frames=2 ", 0), 0u) << first[0];
  EXPECT_TRUE(keep_frame_stats(k, FrameTimes{}, t0 + 59s, c).empty());

  // This frame belongs to the window it closes, making four. The rate counts skipped frames too: 4
  // / 60 = 0.07 prints as 0.1, where the two presented alone would give 0.0.
  const std::vector<std::string> minute = keep_frame_stats(k, FrameTimes{}, t0 + 60s, c);
  ASSERT_EQ(minute.size(), 1u);
  EXPECT_EQ(minute[0].rfind("stats: renderer=cpu fps=0.1 presented=2 skipped=2 enum_windows_us=5 ", 0), 0u) << minute[0];
  EXPECT_EQ(k.window.frames, 0u);
  EXPECT_EQ(k.window_at, t0 + 60s);
  EXPECT_EQ(k.total.frames, 4u);

  EXPECT_TRUE(keep_frame_stats(k, presented, t0 + 119s, c).empty());
  const std::vector<std::string> next = keep_frame_stats(k, presented, t0 + 120s, c);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].rfind("stats: renderer=cpu fps=0.0 presented=2 skipped=0 enum_windows_us=10 ", 0), 0u) << next[0];
}

// 33333 us is about thirty frames a second, 50 ms twenty and 4 ms 250.
TEST(FramePeriod, ByRendererDragAndIdleTime) {
  EXPECT_EQ(frame_period(false, false, 0), std::chrono::microseconds(33333));
  EXPECT_EQ(frame_period(false, true, 1000), std::chrono::milliseconds(50));
  EXPECT_EQ(frame_period(true, true, 299.9), std::chrono::milliseconds(4));
  EXPECT_EQ(frame_period(true, false, 300), std::chrono::microseconds(33333));
}

}  // namespace
}  // namespace korvel
