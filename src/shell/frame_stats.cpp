/*
 * Sums frame times, turns the sums into log lines and sets the pace between frames.
 * keep_frame_stats adds each frame to two sums: `total` feeds the single first line and is never
 * reset here, while `window` feeds the repeated line and starts over after it.
 */
#include "shell/frame_stats.h"

#include <algorithm>

#include <fmt/format.h>

namespace korvel {
namespace {

constexpr auto FIRST_STATS_AFTER = std::chrono::seconds(5);
constexpr auto STATS_EVERY = std::chrono::seconds(60);

// Rounds down, so 1000 us over 3 frames gives 333; the floor of 1 avoids dividing by zero before
// the first frame.
std::uint64_t average(std::uint64_t sum, std::uint64_t frames) { return sum / std::max<std::uint64_t>(frames, 1); }

}  // namespace

void add_frame(FrameStats& s, const FrameTimes& t) {
  s.frames += 1;
  (t.presented ? s.presented : s.skipped) += 1;
  s.enum_us += t.enum_us;
  s.step_us += t.step_us;
  s.render_us += t.render_us;
  s.present_us += t.present_us;
  s.worst_present_us = std::max(s.worst_present_us, t.present_us);
  s.worst_frame_us = std::max(s.worst_frame_us, t.frame_us);
}

std::uint64_t whole_us(Clock::duration d) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  // Without the check a negative count would wrap to a huge unsigned value and stick in the worst
  // times.
  return us > 0 ? static_cast<std::uint64_t>(us) : 0;
}

std::string first_stats_line(std::string_view renderer, const FrameStats& s) {
  return fmt::format(
      "first 5s: renderer={} frames={} worst_present_us={} worst_frame_us={} avg_present_us={} avg_render_us={} "
      "avg_step_us={} avg_enum_us={}",
      renderer, s.frames, s.worst_present_us, s.worst_frame_us, average(s.present_us, s.frames),
      average(s.render_us, s.frames), average(s.step_us, s.frames), average(s.enum_us, s.frames));
}

std::string stats_line(const StatsContext& c, const FrameStats& s) {
  const double fps = c.seconds > 0 ? static_cast<double>(s.frames) / c.seconds : 0.0;
  return fmt::format(
      "stats: renderer={} fps={:.1f} presented={} skipped={} enum_windows_us={} step_us={} render_us={} "
      "present_us={} worst_present_us={} virtual={}x{} monitors={} particles={} windows={} battery={} idle_s={:.0f}",
      c.renderer, fps, s.presented, s.skipped, average(s.enum_us, s.frames), average(s.step_us, s.frames),
      average(s.render_us, s.frames), average(s.present_us, s.frames), s.worst_present_us,
      c.virtual_rect.r - c.virtual_rect.l, c.virtual_rect.b - c.virtual_rect.t, c.monitors, c.particles,
      c.window_piles, c.power_saving, c.idle_seconds);
}

std::vector<std::string> keep_frame_stats(StatsKeeping& stats, const FrameTimes& times, Clock::time_point now,
                                          StatsContext context) {
  // Added before the due checks, so the frame that crosses a limit still counts in the line it
  // triggers.
  add_frame(stats.window, times);
  add_frame(stats.total, times);
  std::vector<std::string> lines;
  if (!stats.first_logged && now - stats.started_at >= FIRST_STATS_AFTER) {
    stats.first_logged = true;
    lines.push_back(first_stats_line(context.renderer, stats.total));
  }
  if (now - stats.window_at >= STATS_EVERY) {
    // The real length, not the nominal 60 s: 1845 frames in 61.5 s give 30.0 fps.
    context.seconds = std::chrono::duration<double>(now - stats.window_at).count();
    lines.push_back(stats_line(context, stats.window));
    // Restarts from now, so a gap of 150 s yields one line and no catching up.
    stats.window_at = now;
    stats.window = FrameStats{};
  }
  return lines;
}

Clock::duration frame_period(bool gpu, bool drag_active, double idle_seconds) {
  using std::chrono::microseconds;
  constexpr microseconds THIRTY_FPS(33333);
  // On the GPU only idle time matters: 4 ms up to 299.9 s idle, 33.3 ms from 300 s. On the CPU
  // only a drag does, slowing 30 frames a second to 20.
  if (gpu) return idle_seconds >= 300.0 ? Clock::duration(THIRTY_FPS) : Clock::duration(std::chrono::milliseconds(4));
  return drag_active ? Clock::duration(std::chrono::milliseconds(50)) : Clock::duration(THIRTY_FPS);
}

}  // namespace korvel
