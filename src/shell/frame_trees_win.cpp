#include "shell/frame_trees_win.h"

#include <windows.h>

#include "tree/tree_config.h"
#include "ui/settings_window_win.h"
#include "ui/tree_edit.h"
#include "shell/pause_win.h"
#include "shell/window_queries_win.h"

namespace korvel {

bool SystemTreeEdit::escape_down() { return key_down(VK_ESCAPE); }

void SystemTreeEdit::end_menu() { EndMenu(); }

void SystemTreeEdit::settings_refresh() { korvel::settings_refresh(); }

void take_tree_config(ShellFrame& shell) {
  shell.trees = take_pending_trees();
  if (!shell.trees) return;
  shell.animations_off = client_animations_off();
  if (!shell.trees->config.trees.empty() && !shell.trees->config.trees.front().on) end_tree_edit_mode();
}

}  // namespace korvel
