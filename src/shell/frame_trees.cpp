#include "shell/frame_trees.h"

#include <cstdint>

#include <fmt/format.h>

#include "core/log.h"
#include "tree/tree_config.h"
#include "ui/shell_state.h"
#include "ui/tree_menu.h"
#include "shell/mouse_hook.h"

namespace korvel {

void trees_before_scan(World& world, TreeEditSystem& system) {
  if (world.picked_tree) {
    const std::uint64_t index = *world.picked_tree;
    world.picked_tree.reset();
    edit_picked_tree(static_cast<std::size_t>(index));
    system.settings_refresh();
    // The open menu shows the tree edited before: it closes and opens again for the picked one.
    if (TREE_MENU_OPEN.load()) {
      TREE_MENU_REOPEN = true;
      system.end_menu();
    }
  }
  if (TREE_EDIT_MODE.load() && system.escape_down()) disarm_mouse_hook();
  const bool edit = TREE_EDIT_MODE.load();
  if (edit != world.tree_edit_mode) {
    log_line(fmt::format("tree: edit mode {}", edit ? "on" : "off"));
    if (!edit && TREE_MENU_OPEN.load()) system.end_menu();
  }
  world.tree_edit_mode = edit;
}

std::string dragged_tree_line(std::size_t index, const TreeSpec& spec) {
  return fmt::format("tree: dragged tree {} to h={:.2f} place={}", index + 1, spec.h, tree_place_text(spec.place));
}

}  // namespace korvel
