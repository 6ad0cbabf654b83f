// Posting a message to the shell's tray window from portable code, which has no windows.h:
// TRAY_POSTER starts as PostMessageW on Windows (nothing natively); tests install a fake.
#pragma once

#include <atomic>
#include <cstdint>

namespace korvel {

// WM_APP+2, both parameters 0: the tray window opens the tree edit menu for the current tree.
// Posted by the mouse hook and by the tree edit request.
constexpr std::uint32_t WM_OPEN_TREE_MENU = 0x8002;

// Posts a message with both parameters 0 to a window; true when it was posted.
using TrayPoster = bool (*)(std::uintptr_t window, std::uint32_t message);
extern std::atomic<TrayPoster> TRAY_POSTER;

// The platform's poster: PostMessageW on Windows, none natively.
TrayPoster platform_tray_poster();

// Posts the message to HOOK_TARGET; false when that window or the poster does not exist yet.
bool post_to_tray(std::uint32_t message);

// The opener the shell hands to the tree configuration (set_tree_menu_opener): sets
// TREE_EDIT_MODE and, only when it was off before, posts WM_OPEN_TREE_MENU to the tray window.
void open_tree_menu();

}  // namespace korvel
