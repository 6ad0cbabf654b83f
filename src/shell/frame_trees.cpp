#include "shell/frame_trees.h"

#include <cstdint>

#include <fmt/format.h>

#include "core/log.h"
#include "sim/press.h"
#include "tree/tree_config.h"
#include "ui/shell_state.h"
#include "ui/tree_menu.h"
#include "shell/mouse_hook.h"

namespace korvel {

bool settle_tree_edit(std::optional<std::uint64_t> picked, bool edit_mode, TreeEditSystem& system) {
  if (picked) {
    edit_picked_tree(static_cast<std::size_t>(*picked));
    system.settings_refresh();
    // The open menu shows the tree edited before: it closes and opens again for the picked one.
    if (TREE_MENU_OPEN.load()) {
      TREE_MENU_REOPEN = true;
      system.end_menu();
    }
  }
  if (TREE_EDIT_MODE.load() && system.escape_down()) disarm_mouse_hook();
  const bool edit = TREE_EDIT_MODE.load();
  if (edit != edit_mode) {
    log_line(fmt::format("tree: edit mode {}", edit ? "on" : "off"));
    if (!edit && TREE_MENU_OPEN.load()) system.end_menu();
  }
  return edit;
}

bool FrameTreeEdit::after_presses(std::span<const PressOutcome> presses, std::optional<std::uint64_t> picked,
                                  bool edit_mode) {
  for (const PressOutcome& p : presses) {
    log_line(press_line(p.x, p.y, p.took));
    if (!p.took && TREE_EDIT_MODE.load()) disarm_mouse_hook();
  }
  return settle_tree_edit(picked, edit_mode, system_);
}

std::string dragged_tree_line(std::size_t index, const TreeSpec& spec) {
  return fmt::format("tree: dragged tree {} to h={:.2f} place={}", index + 1, spec.h, tree_place_text(spec.place));
}

}  // namespace korvel
