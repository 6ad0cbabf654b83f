// The frame statistics: the sums of one window of frames and the log lines made of them; and
// the pacing from one frame start to the next.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// ---- Pacing ----

// The time from one frame start to the next.
Clock::duration frame_period(bool gpu, bool drag_active, double idle_seconds);

// A paused frame waits this long before the next.
constexpr auto PAUSED_FRAME_WAIT = std::chrono::milliseconds(100);

}  // namespace korvel
