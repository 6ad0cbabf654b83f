#include "ui/tree_menu_win.h"

#include "core/handles_win.h"
#include "ui/popup_menu_win.h"
#include "ui/settings_window_win.h"
#include "ui/tree_edit.h"
#include "ui/tree_menu.h"

namespace korvel {
namespace {

// The menu as the tray window's pop-up menu.
class TrayTreeMenu final : public TreeMenuSystem {
 public:
  explicit TrayTreeMenu(HWND tray) : tray_(tray) {}

  bool make_menu(const std::vector<MenuItem>& items) override {
    menu_ = build_popup_menu(items);
    return menu_ != nullptr;
  }

  // The menu goes as soon as it closes, before the chosen command runs.
  std::uint16_t track_menu() override {
    const std::uint16_t id = track_popup_menu(menu_.get(), tray_, TREE_MENU_TIMER);
    menu_.reset();
    return id;
  }

  void settings_refresh() override { korvel::settings_refresh(); }

 private:
  HWND tray_;
  UniqueMenu menu_;
};

}  // namespace

void tree_menu(HWND tray) {
  TrayTreeMenu menu(tray);
  run_tree_menu(menu, system_tray_poster());
}

}  // namespace korvel
