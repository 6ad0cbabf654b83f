#include "ui/shell_state.h"

namespace korvel {

std::atomic<std::uintptr_t> HOOK_TARGET{0};
std::atomic<std::uintptr_t> NOTICE_WINDOW{0};
std::atomic<std::uint8_t> SHY_MODE{0};
std::atomic<bool> SHY_HIDE_SNOW{true};
std::atomic<bool> SCREEN_SHARING{false};
std::atomic<bool> SNOW_OVER_FULLSCREEN{false};
std::atomic<bool> SNOW_OVER_MAXIMIZED{false};

}  // namespace korvel
