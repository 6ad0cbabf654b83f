// The screen-sharing watcher thread: once a second, while the shy mode waits for sharing, it
// looks for a sharing sign among the titles of the visible top-level windows and publishes
// SCREEN_SHARING.
#pragma once

#include <windows.h>

#include "core/workers.h"

namespace korvel {

// The EnumWindows callback; `found` is a bool*. Sets it and stops at the first visible window
// of another program whose title shows a sign.
BOOL CALLBACK sharing_enum_proc(HWND window, LPARAM found);

// The body of the thread "sharing", until the stop is requested. With checks_off (a run with
// --exit-after) it never looks at a window and the flag stays false.
void sharing_watch(const StopToken& stop, bool checks_off);

}  // namespace korvel
