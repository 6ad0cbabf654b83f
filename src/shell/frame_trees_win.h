// The tree edit's Windows half in the frame: Esc, the open tree edit menu and the settings
// window for frame_trees.h, and a changed tree configuration taken for the step.
#pragma once

#include "sim/sim.h"
#include "shell/frame_trees.h"

namespace korvel {

// The frame's tree edit system: the key state and the open menu of this thread.
class SystemTreeEdit final : public TreeEditSystem {
 public:
  bool escape_down() override;
  void end_menu() override;
  void settings_refresh() override;
};

// A changed tree configuration for the World, with the animations setting read again; switching
// the trees off ends the tree edit mode.
void take_tree_config(ShellFrame& shell);

}  // namespace korvel
