// Thin queries over Win32 that several of the frame's Windows halves ask: a window handle as the
// plain records carry it, a window's frame, class name and monitor, the cursor and the keys.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace korvel
