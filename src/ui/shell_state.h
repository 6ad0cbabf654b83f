// Process-wide values that the menus and the settings window set and the shell reads; each is
// atomic. They live here, below the shell, because the menus read and write them.
#pragma once

#include <atomic>

#include "ui/snow_state.h"

namespace korvel {

// The Shy Snowmen choice and whether the snow hides with the snowmen; start-up sets both from
// the saved snow state, the tray menu changes them.
extern std::atomic<ShyMode> SHY_MODE;
extern std::atomic<bool> SHY_HIDE_SNOW;

// Keep snowing over full-screen applications and maximised windows (the fullscreen and
// maximized settings are exactly "snow").
extern std::atomic<bool> SNOW_OVER_FULLSCREEN;
extern std::atomic<bool> SNOW_OVER_MAXIMIZED;

}  // namespace korvel
