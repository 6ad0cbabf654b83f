// Start-up's first-run step: the intro and the wizard on the very first start, the wizard alone
// until it has been closed once, nothing afterwards. Both then live in the main loop.
#pragma once

#include <windows.h>

#include <span>

namespace korvel {

// overlays: the snow's windows, which stay above the wizard during the intro.
void start_first_run(bool exit_after, bool no_intro, std::span<const HWND> overlays);

}  // namespace korvel
