/*
 * Runs this thread's message queue for tests and reads window texts. Pumping returns as soon as
 * the queue is empty.
 */
#include "support/messages_win.h"

#include <string_view>
#include <thread>

#include "core/text.h"

namespace korvel::test {

void pump_messages(bool (*filter)(MSG&)) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A message the filter took is neither translated nor dispatched.
    if (filter != nullptr && filter(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void pump_messages_for(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string window_text(HWND w) {
  wchar_t buf[1024] = {};
  // The buffer holds 1023 characters and a terminator; a longer text is cut, and a failure gives
  // an empty string.
  const int n = GetWindowTextW(w, buf, 1024);
  return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n)));
}

}  // namespace korvel::test
