// The low-level mouse hook's thread: installs the hook and runs the message loop that the
// system calls it through.
#pragma once

#include "core/workers.h"

namespace korvel {

// The body of the unnamed hook thread, started once after the overlay exists. Logs "mouse
// hook installed" and runs until the stop is requested (which ends its message loop), then
// removes the hook; when the hook cannot be installed it logs the error and returns, and the
// program runs on without presses from the hook.
void mouse_hook_thread(const StopToken& stop);

}  // namespace korvel
