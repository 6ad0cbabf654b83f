// What the settings window's tests share: the main loop's handling of waiting messages and
// reading a control back.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

#include "core/text.h"
#include "support/desktop_win.h"
#include "support/messages_win.h"
#include "ui/settings_window_win.h"

namespace korvel::test {

// The weather, the update and the services a test's settings windows work on, handed to
// open_settings as run_app hands its own.
struct SettingsTestServices {
  WeatherHub weather;
  UpdateHub update;
  UiServices services{weather, update};
};

// Hands every waiting message to the window the way the main loop does.
inline void pump_settings_messages() { pump_messages(settings_filter_message); }

// The control's rectangle in the window's client coordinates.
inline RECT client_rect_of(HWND window, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The settings window of another process, once it is shown (laid out and placed); null, with
// a failure that says what the desktop held, when it did not come within the bound.
inline HWND wait_shown_settings_window(DWORD pid, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  HWND window = nullptr;
  EXPECT_TRUE(wait_for("the settings window shown", [&] {
    window = process_window(pid, L"KorvelSettings");
    return window != nullptr && IsWindowVisible(window);
  }, bound));
  return window;
}

}  // namespace korvel::test
