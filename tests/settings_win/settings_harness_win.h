// What the settings window's tests share: the main loop's handling of waiting messages and
// reading a control back.
#pragma once

#include <windows.h>

#include <string>

#include "core/text.h"
#include "ui/settings_window_win.h"

namespace korvel::test {

// Hands every waiting message to the window the way the main loop does.
inline void pump_settings_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (settings_filter_message(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

inline std::string window_text(HWND w) {
  wchar_t buf[1024] = {};
  const int n = GetWindowTextW(w, buf, 1024);
  return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n)));
}

// The control's rectangle in the window's client coordinates.
inline RECT client_rect_of(HWND window, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace korvel::test
