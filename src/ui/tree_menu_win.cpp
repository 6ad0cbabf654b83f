#include "ui/tree_menu_win.h"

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
  ~TrayTreeMenu() {
    if (menu_ != nullptr) DestroyMenu(menu_);
  }
  TrayTreeMenu(const TrayTreeMenu&) = delete;
  TrayTreeMenu& operator=(const TrayTreeMenu&) = delete;

  bool make_menu(const std::vector<MenuItem>& items) override {
    menu_ = build_popup_menu(items);
    return menu_ != nullptr;
  }

  std::uint16_t track_menu() override {
    const std::uint16_t id = track_popup_menu(menu_, tray_, TREE_MENU_TIMER);
    DestroyMenu(menu_);
    menu_ = nullptr;
    return id;
  }

  void settings_refresh() override { korvel::settings_refresh(); }

 private:
  HWND tray_;
  HMENU menu_ = nullptr;
};

}  // namespace

void tree_menu(HWND tray) {
  TrayTreeMenu menu(tray);
  run_tree_menu(menu, system_tray_poster());
}

}  // namespace korvel
