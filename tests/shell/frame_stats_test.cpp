#include "shell/frame_stats.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using namespace std::chrono_literals;

TEST(FrameStatsLines, AveragesAndWorstValues) {
  FrameStats s;
  EXPECT_EQ(first_stats_line("cpu", s),
            "first 5s: renderer=cpu frames=0 worst_present_us=0 worst_frame_us=0 avg_present_us=0 avg_render_us=0 "
            "avg_step_us=0 avg_enum_us=0");
  add_frame(s, {.enum_us = 10, .step_us = 100, .render_us = 1000, .present_us = 300, .frame_us = 2000,
                .presented = true});
  add_frame(s, {.enum_us = 21, .step_us = 201, .render_us = 2001, .present_us = 100, .frame_us = 2500});
  EXPECT_EQ(s.presented, 1u);
  EXPECT_EQ(s.skipped, 1u);
  EXPECT_EQ(first_stats_line("gpu", s),
            "first 5s: renderer=gpu frames=2 worst_present_us=300 worst_frame_us=2500 avg_present_us=200 "
            "avg_render_us=1500 avg_step_us=150 avg_enum_us=15");
  const StatsContext c{.renderer = "cpu", .seconds = 60.2, .virtual_rect = {0, 0, 3840, 1080}, .monitors = 2,
                       .particles = 812, .window_piles = 3, .power_saving = false, .idle_seconds = 12.6};
  EXPECT_EQ(stats_line(c, s),
            "stats: renderer=cpu fps=0.0 presented=1 skipped=1 enum_windows_us=15 step_us=150 render_us=1500 "
            "present_us=200 worst_present_us=300 virtual=3840x1080 monitors=2 particles=812 windows=3 "
            "battery=false idle_s=13");
  FrameStats many;
  for (int i = 0; i < 1800; ++i) add_frame(many, {.presented = true});
  EXPECT_NE(stats_line({.renderer = "gpu", .seconds = 60, .power_saving = true}, many).find("fps=30.0 presented=1800"),
            std::string::npos);
  EXPECT_EQ(whole_us(-5ms), 0u);
  EXPECT_EQ(whole_us(1500ns), 1u);
}

TEST(FramePeriod, ByRendererDragAndIdleTime) {
  EXPECT_EQ(frame_period(false, false, 0), std::chrono::microseconds(33333));
  EXPECT_EQ(frame_period(false, true, 1000), std::chrono::milliseconds(50));
  EXPECT_EQ(frame_period(true, true, 299.9), std::chrono::milliseconds(4));
  EXPECT_EQ(frame_period(true, false, 300), std::chrono::microseconds(33333));
}

}  // namespace
}  // namespace korvel
