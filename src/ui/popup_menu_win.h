// Pop-up menus from a list of MenuItem, shared by the tray menu and the tree edit menu.
#pragma once

#include <windows.h>

#include <vector>

#include "core/handles_win.h"
#include "ui/tray_menu.h"

namespace korvel {

// The menu with its submenus, checks and greyed items (freeing it frees the submenus too);
// empty when it could not be built.
UniqueMenu build_popup_menu(const std::vector<MenuItem>& items);

// Tracks the menu at the cursor, owned by the window, after making that window the
// foreground window (without it the menu would not close on a click elsewhere), then posts
// WM_NULL to it. The chosen id, 0 when dismissed. With a frame timer the owner gets that timer
// every 10 ms while the menu is tracked, so that frames run inside the menu's own loop.
std::uint16_t track_popup_menu(HMENU menu, HWND owner, UINT_PTR frame_timer = 0);

}  // namespace korvel
