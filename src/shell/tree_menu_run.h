// The tree edit menu from the tray window's WM_APP+2 to the carried-out choice: whether it opens
// at all, the open flag while it is tracked, the second opening for a tree picked meanwhile, and
// what the choice leaves to the shell. The Win32 menu itself sits behind TreeMenuSystem.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/tray_menu.h"

namespace korvel {

// The Windows side of the menu, asked in this order: make, track, refresh.
class TreeMenuSystem {
 public:
  // Makes the pop-up menu of the items; false when it could not be made.
  virtual bool make_menu(const std::vector<MenuItem>& items) = 0;
  // Tracks the made menu at the cursor while timer 22 runs the frames, then frees it: the chosen
  // id, 0 when it was dismissed or a frame closed it.
  virtual std::uint16_t track_menu() = 0;
  // An open settings window shows the trees again.
  virtual void settings_refresh() = 0;

 protected:
  ~TreeMenuSystem() = default;
};

// One WM_APP+2: opens the menu for the edited tree only while the tree edit mode is on, the
// trees are on and no menu is open (its own loop dispatches posted messages, so a second request
// would nest a menu inside it). While it is tracked TREE_MENU_OPEN is set; when it ends with
// TREE_MENU_REOPEN set, a new WM_APP+2 goes to the tray window. The choice is carried out; Done
// ends the edit mode, and every carried-out choice refreshes the settings window.
void run_tree_menu(TreeMenuSystem& system);

}  // namespace korvel
