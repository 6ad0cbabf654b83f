// The pause's Windows half: the power, idle and away state and the foreground window read for
// the rules of pause.h once a second and every 250 ms, the decision taken with the sharing rule's
// outcome, and what a paused frame does (the overlays hidden, the hook's input let go, the next
// frame 100 ms on) and undoes when the snow runs again.
#pragma once

#include "ui/ui_flags.h"
#include "shell/frame_driver.h"
#include "shell/overlay_win.h"
#include "shell/sharing_pause_win.h"

namespace korvel {

// On battery power, or with battery saver on; false when the state cannot be read.
bool measure_power_saving();

// Whether the environment is checked in this frame: a whole second has passed since the last
// check, or else a display change asks for one (taken then; with the second passed it is left
// for the next frame). The check's time is noted when it runs.
bool take_environment_check(Overlay& overlay, UiFlags& flags, Clock::time_point now);

// The power and idle state, and the away reason (none with --ignore-away) with its "pause: {}"
// or "resume: someone is back" line.
void check_power_and_away(Overlay& overlay, const UiFlags& flags);

// Whether the full-screen and maximised check runs in this frame: every 250 ms.
bool take_screen_check(Overlay& overlay, Clock::time_point now);

// The monitors a full-screen application or the maximised foreground window takes, with their
// "pause: monitor" and "resume: monitor" lines.
void check_screens(Overlay& overlay);

// The pause decision over the away reason, the paused monitors and the sharing rule's outcome,
// its line logged; true when the frame pauses.
bool frame_paused(Overlay& overlay, const FrameShy& shy);

// A paused frame: the tree edit mode ends and its menu closes, the overlays hide and the hook
// forgets its regions and captures (once per pause), the next frame 100 ms on. True.
bool paused_frame(Overlay& overlay, FrameMode mode);

// The next frame 100 ms on: a Loop frame sleeps until then, a Timer frame leaves the wait to the
// next timer.
void wait_as_paused(Overlay& overlay, FrameMode mode);

// A running frame after a pause shows the overlays again; each CPU overlay's next present sends
// the whole window.
void show_overlays_again(Overlay& overlay);

}  // namespace korvel
