/*
 * Hands the menu request to PostMessageW, which queues the message and returns without waiting for
 * the window to handle it.
 */
#include <windows.h>

#include "ui/tree_edit.h"

namespace korvel {

TrayPoster& system_tray_poster() {
  class SystemTrayPoster final : public TrayPoster {
   public:
    bool post(std::uintptr_t window, std::uint32_t message) override {
      return PostMessageW(reinterpret_cast<HWND>(window), message, 0, 0) != 0;
    }
  };
  static SystemTrayPoster poster;
  return poster;
}

}  // namespace korvel
