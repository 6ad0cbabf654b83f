// The portable pieces of start-up: the start line, the Windows build and the window-corner
// radius it gives, and the random seed of the World; and the shutdown's line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/geometry.h"
#include "core/version.h"
#include "core/workers.h"

namespace korvel {

// The shortest decimal that reads back as the same float: 1 for 1.0, 1.25.
std::string shortest(float v);

// None, or Some with the duration and its unit: Some(5s), Some(1.5s), Some(250ms).
std::string debug_text(const std::optional<std::chrono::nanoseconds>& d);

// None, or Some with the number, which always shows a point: Some(2.0), Some(0.5).
std::string debug_text(const std::optional<float>& v);

// The overlay's settings: the renderer ("gpu" or "cpu") and whether snow falls over full-screen
// and maximised windows ("snow" or "pause"). A value outside those gets one log line.
struct DisplayChoices {
  bool cpu_renderer = false;     // renderer is exactly "cpu"
  bool fullscreen_snow = false;  // fullscreen is exactly "snow"
  bool maximized_snow = false;   // maximized is exactly "snow"
};
DisplayChoices read_display_choices(std::string_view settings_text);

struct StartInfo {
  float scale = 1;                 // system DPI / 96, not clamped
  Rect virtual_rect;               // bounding box of the monitors
  std::span<const Monitor> monitors;
  bool prefer_gpu = true;          // the renderer choice
  bool fullscreen_snow = false;    // SNOW_OVER_FULLSCREEN
  bool maximized_snow = false;     // SNOW_OVER_MAXIMIZED
  bool force_cpu = false;          // --cpu
  std::optional<std::chrono::nanoseconds> exit_after;
  std::optional<float> intensity;
};

// "start v{version} scale=… virtual=… (WxH) monitors=… prefer=… …"
std::string start_line(const StartInfo& s);

// The registry's CurrentBuildNumber as a number: trimmed, an unsigned decimal with an optional
// "+"; 0 when it cannot be read.
std::uint32_t parse_build_number(std::string_view text);

// 8 px times the scale from Windows build 22000 (rounded window corners), else 0.
float window_corner_radius(std::uint32_t build, float scale);

// "windows build {}, window corner radius {} px"
std::string corner_radius_line(std::uint32_t build, float radius);

// Where the shutdown's time went, from the end of the main loop (`began`) to `now`: "shut down
// in 2031 ms: last frame 2012 ms; threads ended after weather 0 ms, …, tray icon 2004 ms",
// with "still running" for a worker not joined within the bound.
std::string shutdown_line(std::chrono::steady_clock::time_point began, std::chrono::steady_clock::time_point frame_done,
                          std::span<const WorkerEnd> ends, std::chrono::steady_clock::time_point now);

// The World's random seed from the system time in hundred-nanosecond units since 1601:
// nanoseconds since 1970 plus 1, or a fixed odd constant before 1970.
std::uint64_t world_seed(std::int64_t filetime);

}  // namespace korvel
