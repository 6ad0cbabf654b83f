/*
 * Turns a tree of MenuItem into a Win32 menu and runs it as a modal pop-up. append_items fills one
 * level and calls itself for a submenu; a failure at any depth returns false up to
 * build_popup_menu, and the UniqueMenu owners free what was built so far.
 */
#include "ui/popup_menu_win.h"

#include <string>

#include "core/handles_win.h"
#include "core/text_win.h"

namespace korvel {
namespace {

// The frames' timer period inside a tracked menu.
constexpr UINT FRAME_TIMER_MS = 10;

bool append_items(HMENU menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& it : items) {
    const std::u16string text = wide(it.text);
    const UINT grey = it.greyed ? MF_GRAYED : MF_ENABLED;
    switch (it.kind) {
      case MenuItemKind::Separator:
        if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) return false;
        break;
      case MenuItemKind::Item:
        if (!AppendMenuW(menu, MF_STRING | grey | (it.checked ? MF_CHECKED : MF_UNCHECKED), it.id, wchars(text))) {
          return false;
        }
        break;
      case MenuItemKind::Submenu: {
        UniqueMenu sub(CreatePopupMenu());
        // Filled before it is attached, so sub still owns the submenu and frees it if either step
        // fails.
        if (sub == nullptr || !append_items(sub.get(), it.submenu)) return false;
        if (!AppendMenuW(menu, MF_POPUP | grey | (it.checked ? MF_CHECKED : MF_UNCHECKED),
                         reinterpret_cast<UINT_PTR>(sub.get()), wchars(text))) {
          return false;
        }
        sub.release();  // owned by the parent from here on
        break;
      }
    }
  }
  return true;
}

}  // namespace

UniqueMenu build_popup_menu(const std::vector<MenuItem>& items) {
  UniqueMenu menu(CreatePopupMenu());
  if (menu == nullptr || !append_items(menu.get(), items)) return nullptr;
  return menu;
}

std::uint16_t track_popup_menu(HMENU menu, HWND owner, UINT_PTR frame_timer) {
  POINT at{};
  GetCursorPos(&at);
  SetForegroundWindow(owner);
  if (frame_timer != 0) SetTimer(owner, frame_timer, FRAME_TIMER_MS, nullptr);
  // TPM_RETURNCMD makes the result the chosen item's id instead of a success flag, so an item with
  // id 0 would look like a dismissed menu.
  const BOOL id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
  if (frame_timer != 0) KillTimer(owner, frame_timer);
  // Lets the menu's window go away properly before the command runs.
  PostMessageW(owner, WM_NULL, 0, 0);
  return static_cast<std::uint16_t>(id > 0 ? id : 0);
}

}  // namespace korvel
