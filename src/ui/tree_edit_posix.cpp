#include "ui/tree_edit.h"

namespace korvel {

TrayPoster& system_tray_poster() {
  // No tray window exists natively.
  class NoTray final : public TrayPoster {
   public:
    bool post(std::uintptr_t, std::uint32_t) override { return false; }
  };
  static NoTray poster;
  return poster;
}

}  // namespace korvel
