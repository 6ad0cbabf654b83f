// The frame step's part of the decorated trees that belongs to the shell: a picked tree and the
// tree edit mode before the scan, and the line that says where a dragged tree was dropped. The
// held tree itself follows the cursor in the simulation (sim/tree_hold.h).
#pragma once

#include <cstddef>
#include <string>

#include "sim/sim.h"
#include "tree/tree.h"

namespace korvel {

// The system calls of the tree work before the scan, asked in the order the step needs them.
class TreeEditSystem {
 public:
  virtual bool escape_down() = 0;       // Esc is down now
  virtual void end_menu() = 0;          // closes the open tree edit menu (EndMenu)
  virtual void settings_refresh() = 0;  // an open settings window shows the trees again

 protected:
  ~TreeEditSystem() = default;
};

// Before the scan: a picked tree becomes the edited one (saved, and the menu asked for; an
// open menu closes with TREE_MENU_REOPEN set, so that it opens again for the picked tree), Esc
// ends the tree edit mode, and a change of the mode is logged ("tree: edit mode on/off") and
// taken into the World in the same frame; the mode's end closes an open menu.
void trees_before_scan(World& world, TreeEditSystem& system);

// "tree: dragged tree {} to h={} place={}" for the configuration index (shown from 1).
std::string dragged_tree_line(std::size_t index, const TreeSpec& spec);

}  // namespace korvel
