#include "shell/tree_menu_run.h"

#include "core/log.h"
#include "tree/tree_config.h"
#include "ui/shell_state.h"
#include "ui/tree_menu.h"
#include "shell/mouse_hook.h"
#include "shell/tray_post.h"

namespace korvel {

void run_tree_menu(TreeMenuSystem& system) {
  if (TREE_MENU_OPEN.load()) return;
  const TreeConfig config = load_trees();
  if (!TREE_EDIT_MODE.load() || !config.trees[config.order.back()].on) return;
  if (!system.make_menu(tree_menu_items(config))) return;
  TREE_MENU_OPEN = true;
  log_line("tree: edit menu");
  const std::uint16_t id = system.track_menu();
  TREE_MENU_OPEN = false;
  // A tree picked while the menu was open: the menu comes back for it, at the cursor.
  if (TREE_MENU_REOPEN.exchange(false)) post_to_tray(WM_OPEN_TREE_MENU);
  const TreeMenuOutcome out = carry_out_tree_menu_command(id);
  if (out.done) disarm_mouse_hook();
  if (out.refresh) system.settings_refresh();
}

}  // namespace korvel
