#include "ui/tray_menu_win.h"

#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "core/handles_win.h"
#include "core/log.h"
#include "core/text_win.h"
#include "ui/news_dialog_win.h"
#include "ui/popup_menu_win.h"
#include "ui/settings_window_win.h"
#include "ui/tray_menu.h"
#include "ui/ui_flags.h"

namespace korvel {
namespace {

// Builds and tracks the menu; the chosen id, 0 when it was dismissed or could not be shown.
std::uint16_t track_tray_menu(HWND tray, const std::vector<MenuItem>& items) {
  const UniqueMenu menu = build_popup_menu(items);
  if (menu == nullptr) return 0;
  return track_popup_menu(menu.get(), tray);
}

}  // namespace

void tray_menu(HWND tray, UiServices& services) {
  UiFlags& flags = ui_flags();
  const TrayMenuState state = tray_menu_state(flags, services.weather, services.update);
  const std::uint16_t id = track_tray_menu(tray, tray_menu_items(state));
  switch (carry_out_tray_command(id, flags, services.weather)) {
    case TrayFollowUp::OpenSettings:
      show_settings_window(services);
      break;
    case TrayFollowUp::UpdateEntry:
      if (const auto link = carry_out_update_entry(services.update, state.update_state)) open_url(*link);
      break;
    case TrayFollowUp::NewsDialog:
      show_news_dialog(tray, services.update);
      break;
    case TrayFollowUp::None:
      break;
  }
  // Every outcome, a dismissed menu too, shows in an open settings window.
  settings_refresh();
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
