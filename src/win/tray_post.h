// Posting a message to the shell's tray window from portable code, which has no windows.h:
// TRAY_POSTER starts as PostMessageW on Windows (nothing natively); tests install a fake.
#pragma once

#include <atomic>
#include <cstdint>

namespace korvel {

// WM_APP+2, both parameters 0: open the tree edit menu for the current tree.
constexpr std::uint32_t TRAY_MSG_TREE_MENU = 0x8002;

// Posts a message with both parameters 0 to a window; true when it was posted.
using TrayPoster = bool (*)(std::uintptr_t window, std::uint32_t message);
extern std::atomic<TrayPoster> TRAY_POSTER;

// The platform's poster: PostMessageW on Windows, none natively.
TrayPoster platform_tray_poster();

// Posts the message to HOOK_TARGET; false when that window or the poster does not exist yet.
bool post_to_tray(std::uint32_t message);

}  // namespace korvel
