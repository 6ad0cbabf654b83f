// The desktop scan's Windows half: each top-level window of EnumWindows asked through
// WindowProbe for the decision of desktop_scan.h, the program's own windows left out, and the
// verdict cache aged.
#pragma once

#include <vector>

#include "core/geometry.h"
#include "shell/overlay_win.h"

namespace korvel {

// This frame's scan in z-order, topmost first: every top-level window the verdicts keep but the
// program's own (the overlays, the tray window, the intro's dimming and the wizard before it
// fades in), through the Overlay's verdict cache.
std::vector<DesktopWindow> scan_desktop(Overlay& overlay);

// Empties the verdict cache once it has been kept 5 s, so that a window that got a title or a
// style since is judged again.
void age_window_verdicts(Overlay& overlay, Clock::time_point now);

}  // namespace korvel
