// The tree edit menu on Windows: built from the configuration, tracked at the cursor while
// timer 22 keeps the frames running, opened again when the frame step closed it for a picked
// tree, then carried out (run_tree_menu of tree_menu.h).
#pragma once

#include <windows.h>

namespace korvel {

// The tray window's timer that runs one frame at each tick while the menu is tracked.
constexpr UINT_PTR TREE_MENU_TIMER = 22;

// Opens the menu for the tray window (its owner) when the tree edit mode is on and the trees
// are on, and carries out the choice. Called by the tray window procedure for WM_APP+2.
void tree_menu(HWND tray);

}  // namespace korvel
