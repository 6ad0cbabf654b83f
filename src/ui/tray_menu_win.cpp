#include "ui/tray_menu_win.h"

#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "ui/tray_menu.h"
#include "ui/ui_flags.h"

namespace korvel {
namespace {

const wchar_t* wchars(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Destroying a menu destroys the submenus appended to it.
struct MenuHolder {
  HMENU menu = CreatePopupMenu();
  MenuHolder() = default;
  MenuHolder(const MenuHolder&) = delete;
  MenuHolder& operator=(const MenuHolder&) = delete;
  ~MenuHolder() {
    if (menu != nullptr) DestroyMenu(menu);
  }
  HMENU release() { return std::exchange(menu, nullptr); }
};

bool append_items(HMENU menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& it : items) {
    const std::u16string text = wide(it.text);
    switch (it.kind) {
      case MenuItemKind::Separator:
        if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) return false;
        break;
      case MenuItemKind::Item:
        if (!AppendMenuW(menu, MF_STRING | (it.checked ? MF_CHECKED : MF_UNCHECKED), it.id, wchars(text))) return false;
        break;
      case MenuItemKind::Submenu: {
        MenuHolder sub;
        if (sub.menu == nullptr || !append_items(sub.menu, it.submenu)) return false;
        if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub.menu), wchars(text))) return false;
        sub.release();  // owned by the parent from here on
        break;
      }
    }
  }
  return true;
}

// Builds and tracks the menu; the chosen id, 0 when it was dismissed or could not be shown.
std::uint16_t track_tray_menu(HWND tray, const std::vector<MenuItem>& items) {
  std::uint16_t chosen = 0;
  {
    MenuHolder menu;
    if (menu.menu == nullptr || !append_items(menu.menu, items)) return 0;
    POINT at{};
    GetCursorPos(&at);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(tray);
    const BOOL id = TrackPopupMenu(menu.menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                   tray, nullptr);
    chosen = static_cast<std::uint16_t>(id > 0 ? id : 0);
    // Lets the menu's window go away properly before the command runs.
    PostMessageW(tray, WM_NULL, 0, 0);
  }
  return chosen;
}

}  // namespace

void tray_menu(HWND tray) {
  UiFlags& flags = ui_flags();
  const std::uint16_t id = track_tray_menu(tray, tray_menu_items(tray_menu_state(flags)));
  switch (carry_out_tray_command(id, flags)) {
    case TrayFollowUp::OpenSettings:
      // The settings window is not part of this build yet; the entry does nothing.
    case TrayFollowUp::UpdateEntry:
    case TrayFollowUp::NewsDialog:
      // Never offered: nothing publishes an update or a news item yet.
    case TrayFollowUp::None:
      break;
  }
}

void open_url(std::string_view url) {
  if (!url_openable(url)) {
    log_line("refused to open a link that is not https://");
    return;
  }
  const std::u16string link = wide(url);
  ShellExecuteW(nullptr, L"open", wchars(link), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace korvel
