/*
 * Posts messages to the tray window through a function pointer that can be swapped at run time.
 */
#include "shell/tray_post.h"

#include "ui/shell_state.h"

namespace korvel {

std::atomic<TrayPoster> TRAY_POSTER{platform_tray_poster()};

bool post_to_tray(std::uint32_t message) {
  const std::uintptr_t window = HOOK_TARGET.load();
  const TrayPoster post = TRAY_POSTER.load();
  if (window == 0 || post == nullptr) return false;
  return post(window, message);
}

void open_tree_menu() {
  // The exchange tests and sets in one step, so concurrent callers cannot both see the mode as off
  // and post twice.
  if (!TREE_EDIT_MODE.exchange(true)) post_to_tray(WM_OPEN_TREE_MENU);
}

}  // namespace korvel
