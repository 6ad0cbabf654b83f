// The low-level mouse hook's thread: installs the hook and runs the message loop that the
// system calls it through.
#pragma once

namespace korvel {

// The body of the unnamed hook thread, started once after the overlay exists. Logs "mouse
// hook installed" and runs until the process ends; when the hook cannot be installed it logs
// the error and returns, and the program runs on without presses from the hook.
void mouse_hook_thread();

}  // namespace korvel
