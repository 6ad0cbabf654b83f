// Thin helpers over Win32 that the Windows files of several folders and windows share: a window
// handle as the plain records carry it, a window's frame, class name, text and monitor, the
// cursor, the keys, the high-contrast setting and the client-area animation setting.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/geometry.h"

namespace korvel {

// A window handle as the plain records keep it (DesktopWindow::hwnd, OwnWindow::id), and back.
std::uint64_t handle_id(HWND window);
HWND window_of(std::uint64_t id);

Rect to_rect(const RECT& r);

// The key is down now (GetAsyncKeyState's high bit).
bool key_down(int key);

// The window manager's extended frame bounds, else the window rectangle; none when neither can
// be read.
std::optional<Rect> frame_bounds(HWND window);

// GetClassNameW into 128 UTF-16 units, as UTF-8; none when it fails.
std::optional<std::string> class_name_of(HWND window);

// rcMonitor of the monitor; none without a monitor or when GetMonitorInfoW fails.
std::optional<Rect> monitor_rect(HMONITOR monitor);

// GetCursorPos; none when it fails.
std::optional<POINT> cursor_position();

// The window's text as UTF-16 without the terminating unit, and as UTF-8; empty when it has
// none or it cannot be read.
std::u16string window_text_utf16(HWND window);
std::string window_text(HWND window);

// Sets the window's text from UTF-8.
void set_window_text(HWND window, std::string_view text);

// The window belongs to this process.
bool owned_by_this_process(HWND window);

// The user's high-contrast setting is on (SPI_GETHIGHCONTRAST); off when it cannot be read.
bool high_contrast_on();

// The system's client-area animations are off (the user asked for reduced motion); a failed
// query reads as on.
bool client_animations_off();

}  // namespace korvel
