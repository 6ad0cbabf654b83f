// Process-wide values of the shell that other threads and subsystems read; each is atomic.
// They live here, below the shell, because the menus read and write them too.
#pragma once

#include <atomic>
#include <cstdint>

namespace korvel {

// The hidden tray window (class KorvelTray) as an integer handle, 0 until it exists: the mouse
// hook posts WM_APP+2 to it to open the tree edit menu.
extern std::atomic<std::uintptr_t> HOOK_TARGET;

// The tray window that notice balloons are shown through, 0 until the tray icon was added.
extern std::atomic<std::uintptr_t> NOTICE_WINDOW;

// The ShyMode byte (0 WhileSharing, 1 HideNow, 2 Off) and whether the snow hides with the
// snowmen; start-up sets both from the saved snow state, the tray menu changes them.
extern std::atomic<std::uint8_t> SHY_MODE;
extern std::atomic<bool> SHY_HIDE_SNOW;

// A sharing sign was found in the screen-sharing watcher's last check; false while it does not
// look. Written by the watcher only, read by the frame step.
extern std::atomic<bool> SCREEN_SHARING;

// Keep snowing over full-screen applications and maximised windows (the fullscreen and
// maximized settings are exactly "snow").
extern std::atomic<bool> SNOW_OVER_FULLSCREEN;
extern std::atomic<bool> SNOW_OVER_MAXIMIZED;

}  // namespace korvel
