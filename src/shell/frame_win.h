// The frame step of the user-interface thread: one frame over the Overlay, as the ordered list
// of its phases (mode gates, environment and pauses, input, simulation, drawing and presenting,
// statistics, rest, pacing).
#pragma once

#include "shell/frame_driver.h"
#include "shell/overlay_win.h"

namespace korvel {

// One frame; false only in Shutdown mode.
bool frame(Overlay& overlay, FrameMode mode);

}  // namespace korvel
