// The tree edit's Windows half in the frame: Esc, the open tree edit menu, the settings window
// and the animations setting for frame_trees.h.
#pragma once

#include "shell/frame_trees.h"

namespace korvel {

// The frame's tree edit system: the key state, the open menu of this thread and the system's
// animations setting.
class SystemTreeEdit final : public TreeEditSystem {
 public:
  bool escape_down() override;
  void end_menu() override;
  void settings_refresh() override;
  bool animations_off() override;
};

}  // namespace korvel
