// The frame's drawing: the draw list put on the screen by the active back end, a failed GPU
// frame replaced by the CPU overlays; and the renderer following a monitor change and the
// settings window's toggle. The back ends themselves are in render/.
#pragma once

#include "draw/draw.h"
#include "ui/ui_flags.h"
#include "shell/frame_driver.h"
#include "shell/overlay_win.h"

namespace korvel {

struct DrawTimes {
  Clock::duration render{};   // from the render start to the presenting, the scene's build among it
  Clock::duration present{};  // presenting
  bool presented = false;     // something was sent to the screen
};

// Draws the frame's list, built from `render_start` on; `drag_active`: a window drag is
// followed, so the CPU overlays send only the part around it.
DrawTimes draw_frame(Overlay& overlay, const DrawList& list, Clock::time_point render_start, bool drag_active);

// A new monitor list ("display change: ..." logged): the GPU overlay is resized (CPU overlays
// after a failure, logged), the CPU overlays are made again.
void follow_monitors(Overlay& overlay);

// The settings window's renderer toggle: `renderer` stored, the other renderer made.
void toggle_renderer(Overlay& overlay, UiFlags& flags);

}  // namespace korvel
