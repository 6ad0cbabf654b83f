/*
 * Defines the shared switches with the values they hold before anything sets them.
 */
#include "ui/shell_state.h"

namespace korvel {

std::atomic<ShyMode> SHY_MODE{ShyMode::WhileSharing};
std::atomic<bool> SHY_HIDE_SNOW{true};
std::atomic<bool> SNOW_OVER_FULLSCREEN{false};
std::atomic<bool> SNOW_OVER_MAXIMIZED{false};

}  // namespace korvel
