// Process-wide values of the shell that other threads and subsystems read; each is atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace korvel {

// The tree edit mode on the desktop is on; set by request_tree_menu, cleared by the shell.
extern std::atomic<bool> TREE_EDIT_MODE;

// The hidden tray window (class KorvelTray) as an integer handle, 0 until it exists: the mouse
// hook posts WM_APP+2 to it to open the tree edit menu.
extern std::atomic<std::uintptr_t> HOOK_TARGET;

}  // namespace korvel
