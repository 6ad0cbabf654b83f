#include <windows.h>

#include "ui/tree_edit.h"

namespace korvel {
namespace {

bool post_message(std::uintptr_t window, std::uint32_t message) {
  return PostMessageW(reinterpret_cast<HWND>(window), message, 0, 0) != 0;
}

}  // namespace

TrayPoster platform_tray_poster() { return &post_message; }

}  // namespace korvel
