// The frame step's part of the decorated trees that belongs to the shell: what the presses of a
// step mean for the tree edit mode, a picked tree, and the line that says where a dragged tree
// was dropped. The held tree itself follows the cursor in the simulation (sim/tree_hold.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sim/sim.h"
#include "tree/tree.h"

namespace korvel {

// The system calls of the tree edit work, asked in the order the step needs them.
class TreeEditSystem {
 public:
  virtual bool escape_down() = 0;       // Esc is down now
  virtual void end_menu() = 0;          // closes the open tree edit menu (EndMenu)
  virtual void settings_refresh() = 0;  // an open settings window shows the trees again

 protected:
  ~TreeEditSystem() = default;
};

// After the presses: a picked tree becomes the edited one (saved, and the menu asked for; an
// open menu closes with TREE_MENU_REOPEN set, so that it opens again for the picked tree), Esc
// ends the tree edit mode, and a change of the mode from the World's (`edit_mode`) is logged
// ("tree: edit mode on/off"); the mode's end closes an open menu. The mode the World takes for
// the rest of the frame.
bool settle_tree_edit(std::optional<std::uint64_t> picked, bool edit_mode, TreeEditSystem& system);

// The shell's answer to the step after its presses: each press is logged (press_line), one
// that took nothing ends the tree edit mode while it is on, and then settle_tree_edit.
class FrameTreeEdit final : public TreeEditShell {
 public:
  explicit FrameTreeEdit(TreeEditSystem& system) : system_(system) {}
  bool after_presses(std::span<const PressOutcome> presses, std::optional<std::uint64_t> picked,
                     bool edit_mode) override;

 private:
  TreeEditSystem& system_;
};

// "tree: dragged tree {} to h={} place={}" for the configuration index (shown from 1).
std::string dragged_tree_line(std::size_t index, const TreeSpec& spec);

}  // namespace korvel
