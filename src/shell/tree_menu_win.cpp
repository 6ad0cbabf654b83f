#include "shell/tree_menu_win.h"

#include "ui/popup_menu_win.h"
#include "ui/settings_window_win.h"
#include "shell/tray_win.h"
#include "shell/tree_menu_run.h"

namespace korvel {
namespace {

constexpr UINT TREE_MENU_FRAME_MS = 10;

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
    POINT at{};
    GetCursorPos(&at);
    SetForegroundWindow(tray_);
    // TrackPopupMenu runs its own message loop; each tick of this timer runs one frame in it.
    SetTimer(tray_, TREE_MENU_TIMER, TREE_MENU_FRAME_MS, nullptr);
    const BOOL id = TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, tray_, nullptr);
    KillTimer(tray_, TREE_MENU_TIMER);
    PostMessageW(tray_, WM_NULL, 0, 0);
    DestroyMenu(menu_);
    menu_ = nullptr;
    return static_cast<std::uint16_t>(id > 0 ? id : 0);
  }

  void settings_refresh() override { korvel::settings_refresh(); }

 private:
  HWND tray_;
  HMENU menu_ = nullptr;
};

}  // namespace

void tree_menu(HWND tray) {
  TrayTreeMenu menu(tray);
  run_tree_menu(menu);
}

}  // namespace korvel
