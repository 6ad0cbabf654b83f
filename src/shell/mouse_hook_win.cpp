/*
 * Connects the Windows low-level mouse hook to mouse_hook_event. The system calls the procedure on
 * the thread that installed it, while that thread waits for messages, so the thread must keep its
 * message loop running for as long as the hook is wanted. The procedure translates button
 * messages, returns 1 to swallow an event and hands everything else to the next hook.
 */
#include "shell/mouse_hook_win.h"

#include <windows.h>

#include <fmt/format.h>

#include <optional>

#include "core/handles_win.h"
#include "core/log.h"
#include "core/window_queries_win.h"
#include "ui/tree_edit.h"
#include "shell/mouse_hook.h"

namespace korvel {
namespace {

class WindowsHookSystem final : public HookSystem {
 public:
  bool shift_held() override { return key_down(VK_SHIFT); }

  bool own_window_at(std::int32_t x, std::int32_t y) override {
    const HWND window = WindowFromPoint(POINT{x, y});
    if (window == nullptr) return false;
    if (!owned_by_this_process(window)) return false;
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) == 0;
  }

  // Posted, never sent: the hook must not wait on the UI thread.
  void post_tree_menu() override { post_tree_menu_request(system_tray_poster()); }
};

// Shared by all calls of the hook procedure, which Windows gives no parameter for an object of
// ours.
WindowsHookSystem SYSTEM;

std::optional<HookButton> hook_button(WPARAM message) {
  switch (message) {
    case WM_LBUTTONDOWN: return HookButton::LeftDown;
    case WM_LBUTTONUP: return HookButton::LeftUp;
    case WM_LBUTTONDBLCLK: return HookButton::LeftDoubleClick;
    case WM_RBUTTONDOWN: return HookButton::RightDown;
    case WM_RBUTTONUP: return HookButton::RightUp;
    // Moves, wheel turns and other buttons end here and leave the shared state untouched.
    default: return std::nullopt;
  }
}

// Runs on the input path of every application: no file or log I/O here.
LRESULT CALLBACK mouse_hook_proc(int code, WPARAM message, LPARAM info) {
  if (code == HC_ACTION) {
    if (const std::optional<HookButton> button = hook_button(message)) {
      const auto* data = reinterpret_cast<const MSLLHOOKSTRUCT*>(info);
      if (mouse_hook_event({*button, data->pt.x, data->pt.y}, SYSTEM)) return 1;
    }
  }
  return CallNextHookEx(nullptr, code, message, info);
}

}  // namespace

void mouse_hook_thread(const StopToken& stop) {
  // The thread's message queue exists before the stop can post WM_QUIT to it.
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  const DWORD thread = GetCurrentThreadId();
  // A false result ends the thread before any hook is installed. Otherwise the posted WM_QUIT
  // makes GetMessageW below return 0.
  if (!stop.on_stop([thread] { PostThreadMessageW(thread, WM_QUIT, 0, 0); })) return;
  const UniqueHook hook(SetWindowsHookExW(WH_MOUSE_LL, mouse_hook_proc, GetModuleHandleW(nullptr), 0));
  if (hook == nullptr) {
    log_line(fmt::format("SetWindowsHookExW(WH_MOUSE_LL) failed: {}", GetLastError()));
    return;
  }
  log_line("mouse hook installed");
  // The test is for more than 0 because GetMessageW returns -1 on an error, which a plain truth
  // test would take for a message.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace korvel
