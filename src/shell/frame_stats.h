// The frame statistics: the sums of one window of frames, the log lines made of them and their
// keeping over a run; and the pacing from one frame start to the next.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "shell/frame_driver.h"

namespace korvel {

struct FrameStats {
  std::uint64_t enum_us = 0;           // desktop scans
  std::uint64_t step_us = 0;           // simulation steps with their bookkeeping
  std::uint64_t render_us = 0;         // scene and rasterising, less presenting
  std::uint64_t present_us = 0;        // presenting
  std::uint64_t worst_present_us = 0;
  std::uint64_t worst_frame_us = 0;
  std::uint64_t frames = 0;            // running frames
  std::uint64_t presented = 0;         // frames that sent something to the screen
  std::uint64_t skipped = 0;           // frames that sent nothing
};

struct FrameTimes {
  std::uint64_t enum_us = 0;
  std::uint64_t step_us = 0;
  std::uint64_t render_us = 0;
  std::uint64_t present_us = 0;
  std::uint64_t frame_us = 0;  // from the frame start to the end of presenting
  bool presented = false;
};

void add_frame(FrameStats& stats, const FrameTimes& times);

// Whole microseconds of a duration, 0 for a negative one.
std::uint64_t whole_us(Clock::duration d);

// "first 5s: renderer=... frames=... ..."
std::string first_stats_line(std::string_view renderer, const FrameStats& total);

struct StatsContext {
  std::string_view renderer{};  // "gpu" or "cpu"
  double seconds = 0;         // length of the statistics window
  Rect virtual_rect{};
  std::size_t monitors = 0;
  std::size_t particles = 0;
  std::size_t window_piles = 0;
  bool power_saving = false;
  double idle_seconds = 0;
};

// "stats: renderer=... fps=... ..."
std::string stats_line(const StatsContext& context, const FrameStats& window);

// The statistics of a run, kept by every frame that runs or rests.
struct StatsKeeping {
  FrameStats window;              // the current 60 s
  FrameStats total;               // since start
  Clock::time_point started_at;   // the reference of the "first 5s" line
  Clock::time_point window_at;    // start of the current 60 s
  bool first_logged = false;      // the "first 5s" line was written
};

// Adds one frame to both sums; the lines due at `now`: "first 5s" once, 5 s after the start,
// and "stats:" when the window has lasted 60 s, after which a new window starts. `context`
// holds the renderer and the scene; the window's length is filled in here.
std::vector<std::string> keep_frame_stats(StatsKeeping& stats, const FrameTimes& times, Clock::time_point now,
                                          StatsContext context);

// ---- Pacing ----

// The time from one frame start to the next.
Clock::duration frame_period(bool gpu, bool drag_active, double idle_seconds);

// A paused frame waits this long before the next.
constexpr auto PAUSED_FRAME_WAIT = std::chrono::milliseconds(100);

}  // namespace korvel
