// The frame step's part of the decorated trees that belongs to the shell: the tree edit mode as
// its owner holds it (ui/tree_edit.h), handed to the step, which decides what the frame's
// presses, its picked tree and Esc make of it; and what the step leaves in the World, carried
// out once it is done: the presses' lines, a picked tree made the edited one, the mode's end,
// its changes logged, a dropped tree stored, the work area for the tree edit menu. The held tree
// itself follows the cursor in the simulation (sim/tree_hold.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/geometry.h"
#include "sim/sim.h"
#include "tree/tree.h"

namespace korvel {

class TrayPoster;

// The system calls of the tree edit work, asked in the order the frame needs them.
class TreeEditSystem {
 public:
  virtual bool escape_down() = 0;       // Esc is down now
  virtual void end_menu() = 0;          // closes the open tree edit menu (EndMenu)
  virtual void settings_refresh() = 0;  // an open settings window shows the trees again
  virtual bool animations_off() = 0;    // the system's client-area animations are off

 protected:
  ~TreeEditSystem() = default;
};

// Before the step, first: a changed tree configuration for the World, with the animations
// setting read again; the trees switched off end the tree edit mode here, before it is read.
void take_tree_config(ShellFrame& shell, TreeEditSystem& system);

// Before the step: TREE_EDIT_MODE as it stands, with every end asked so far, and Esc while the
// mode is on.
TreeEditInput tree_edit_input(TreeEditSystem& system);

// After the step, in this order: each press is logged (press_line); a picked tree becomes the
// edited one (saved, the menu asked for, and an open menu closed with TREE_MENU_REOPEN set so
// that it opens again for the picked tree); an end the step decided is asked of
// TREE_EDIT_MODE; a change of the World's mode from `mode_before` is logged ("tree: edit mode
// on/off"), and its end closes an open menu; a dropped tree is stored and logged; the work area
// of the first monitor is published for the menu's Add tree. The menu is asked for through
// `tray`.
void settle_tree_edit(World& world, bool mode_before, std::optional<Rect> primary_work_area,
                      TreeEditSystem& system, TrayPoster& tray);

// "tree: dragged tree {} to h={} place={}" for the configuration index (shown from 1).
std::string dragged_tree_line(std::size_t index, const TreeSpec& spec);

}  // namespace korvel
