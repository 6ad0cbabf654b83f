#include "win/tree_menu_win.h"

#include "core/log.h"
#include "tree/tree_config.h"
#include "ui/popup_menu_win.h"
#include "ui/settings_window_win.h"
#include "ui/shell_state.h"
#include "ui/tree_menu.h"
#include "win/mouse_hook.h"
#include "win/tray_post.h"
#include "win/tray_win.h"

namespace korvel {
namespace {

constexpr UINT TREE_MENU_FRAME_MS = 10;

// Tracks the menu with frames running; the chosen id, 0 when dismissed or closed by a frame.
std::uint16_t track_tree_menu(HWND tray, HMENU menu) {
  POINT at{};
  GetCursorPos(&at);
  SetForegroundWindow(tray);
  TREE_MENU_OPEN = true;
  // TrackPopupMenu runs its own message loop; each tick of this timer runs one frame in it.
  SetTimer(tray, TREE_MENU_TIMER, TREE_MENU_FRAME_MS, nullptr);
  log_line("tree: edit menu");
  const BOOL id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, tray, nullptr);
  KillTimer(tray, TREE_MENU_TIMER);
  TREE_MENU_OPEN = false;
  PostMessageW(tray, WM_NULL, 0, 0);
  // A tree picked while the menu was open: the menu comes back for it, at the cursor.
  if (TREE_MENU_REOPEN.exchange(false)) post_to_tray(WM_OPEN_TREE_MENU);
  return static_cast<std::uint16_t>(id > 0 ? id : 0);
}

}  // namespace

void tree_menu(HWND tray) {
  // A second request while the menu is open (its own loop dispatches posted messages) would
  // nest a menu inside the menu.
  if (TREE_MENU_OPEN.load()) return;
  const TreeConfig config = load_trees();
  if (!TREE_EDIT_MODE.load() || !config.trees[config.order.back()].on) return;
  const HMENU menu = build_popup_menu(tree_menu_items(config));
  if (menu == nullptr) return;
  const std::uint16_t id = track_tree_menu(tray, menu);
  DestroyMenu(menu);
  const TreeMenuOutcome out = carry_out_tree_menu_command(id);
  if (out.done) disarm_mouse_hook();
  // An open settings window shows the change at once.
  if (out.refresh) settings_refresh();
}

}  // namespace korvel
