/*
 * Runs every frame from one slot per thread, with in_use guarding against a frame inside a frame.
 * A timer that finds the slot busy skips its turn, while the main loop and the shutdown treat that
 * as fatal.
 */
#include "shell/frame_driver.h"

#include "core/log.h"
#include "ui/ui_flags.h"
#include "shell/fatal.h"

namespace korvel {

FrameDriver& frame_driver() {
  thread_local FrameDriver driver;
  return driver;
}

void pump_frame() {
  FrameDriver& d = frame_driver();
  if (d.in_use != 0 || !d.frame) return;
  d.in_use = -1;
  d.frame(FrameMode::Timer);
  d.in_use = 0;
}

void run_main_loop(const MainLoop& loop, MainLoopSystem& system) {
  for (;;) {
    if (!system.pump_messages()) return;
    if (ui_flags().quit) return;
    if (loop.exit_after) {
      const auto now = system.now();
      // A start time still ahead counts as no time passed.
      const auto passed = now > loop.started ? now - loop.started : Clock::duration::zero();
      if (passed >= *loop.exit_after) {
        log_line("exit-after elapsed");
        return;
      }
    }
    FrameDriver& d = frame_driver();
    if (!d.frame) return;
    if (d.in_use != 0) fatal_error("frame driver already in use by the main loop");
    d.in_use = -1;
    const bool go_on = d.frame(FrameMode::Loop);
    d.in_use = 0;
    if (!go_on) return;
  }
}

void shutdown_frame() {
  FrameDriver& d = frame_driver();
  if (d.in_use != 0) fatal_error("frame driver already in use at shutdown");
  BoxedFrame frame = std::move(d.frame);
  // Emptied before the Shutdown frame runs, so a pump_frame call from inside it finds nothing to
  // start.
  d.frame = BoxedFrame();
  if (frame) frame(FrameMode::Shutdown);
}

}  // namespace korvel
