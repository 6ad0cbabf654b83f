// Taking a window's pixels: PrintWindow into a DIB section (what the screenshot modes use), or
// the screen's pixels under a visible window, for looking at it where PrintWindow draws no
// child controls (Wine).
#pragma once

#include <windows.h>

#include <filesystem>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ui/window_snapshot.h"

namespace korvel {

// The window painted by itself into a bitmap, cropped to its frame; nothing when it cannot be
// drawn or PrintWindow reports a failure.
std::optional<Snapshot> snapshot_window(HWND window);

// The screen's pixels where the window stands, cropped the same way; the window must be visible
// and uncovered.
std::optional<Snapshot> snapshot_window_on_screen(HWND window);

// Writes the PNG bytes whole or not at all: through a temporary name beside the path, removed
// again when the write or the rename fails; a file already at the path is replaced. 0, or the
// system's error code.
std::uint32_t write_picture(const std::filesystem::path& path, std::span<const std::uint8_t> png);

// Snapshot, encode, write and log one line. The file goes through a temporary name, so a
// failed write never leaves a cut picture under the path. True when the file was written.
bool save_window_png(HWND window, const std::filesystem::path& path, std::string_view label);

}  // namespace korvel
