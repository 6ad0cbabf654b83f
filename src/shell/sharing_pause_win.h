// The sharing rule's side in the frame: the Shy Snowmen choice, the watcher's flag and the
// World's snowmen read for the rule of sharing_pause.h, every frame, also while the snow is
// paused.
#pragma once

#include "ui/snow_state.h"
#include "shell/frame_driver.h"
#include "shell/sharing_pause.h"

namespace korvel {

struct Overlay;

struct FrameShy {
  ShyMode mode = ShyMode::Off;  // the Shy Snowmen choice as this frame read it
  ShyOutcome outcome;           // whether the snowmen hide, and the snow with them
};

// Advances the sharing timers of the Overlay by this frame.
FrameShy advance_frame_shy(Overlay& overlay, Clock::time_point now);

}  // namespace korvel
