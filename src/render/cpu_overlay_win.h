// The CPU back end's windows: one layered, click-through, topmost tool window per monitor that
// never takes the focus, showing a 32-bit top-down DIB section that raster_cpu draws into and
// UpdateLayeredWindowIndirect hands to the compositor with per-pixel alpha.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/geometry.h"
#include "core/handles_win.h"
#include "render/raster.h"

namespace korvel {

// The window's styles: on top, transparent to the mouse, no taskbar button, layered, never
// activated.
constexpr DWORD CPU_OVERLAY_EX_STYLE =
    WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE;

// One monitor's overlay. Owns its window and its drawing surface: dropped, the window goes
// first, then the surface it showed.
struct CpuOverlay {
  RasterState raster;                 // dirty rectangles, ramps and the last changed rectangle
  UniqueWindow window;                // the layered window
  Rect monitor;                       // the monitor's full rectangle: the window's place and size
  // The surface, dropped in the reverse order: the DIB is selected out, then it and the DC go.
  UniqueDc memory_dc;                 // compatible with the screen, the DIB selected into it
  UniqueBitmap bitmap;                // the DIB section
  SelectedObject dib_selected;        // the DIB in the memory DC, the DC's own bitmap put back when dropped
  std::uint32_t* pixels = nullptr;    // the DIB's memory: monitor height rows of width words
  std::optional<Rect> pending;        // drawn but not yet sent to the window
  bool shown = false;                 // the window was shown after a complete update
  bool paused = false;                // hidden because the snow is paused on this monitor

  CpuOverlay() = default;
  CpuOverlay(CpuOverlay&& other) noexcept;
  CpuOverlay& operator=(CpuOverlay&& other) noexcept;
  CpuOverlay(const CpuOverlay&) = delete;
  CpuOverlay& operator=(const CpuOverlay&) = delete;
  ~CpuOverlay();

  std::int32_t width() const { return monitor.r - monitor.l; }
  std::int32_t height() const { return monitor.b - monitor.t; }
  std::span<std::uint32_t> pixel_span() const;
};

// Selects the previous bitmap back, deletes the DIB section and the memory DC and frees the
// raster state's lists; the window is left alone. Safe on a released record.
void release_dib_surface(CpuOverlay& overlay);

// Releases every record's surface, then empties the list, which destroys the windows that are
// left.
void release_dib_surfaces(std::vector<CpuOverlay>& overlays);

// One overlay per monitor, in the monitors' order; a monitor whose window or bitmap cannot be
// made is left out (logged). Logs the number of windows made.
std::vector<CpuOverlay> create_cpu_overlay(const wchar_t* window_class, HINSTANCE instance,
                                           std::span<const Monitor> monitors);

// One window update from the memory DC, of the whole window or of a screen rectangle; shows
// the window on its first success. False when the update failed (GetLastError tells why).
bool present_cpu_overlay(CpuOverlay& overlay, const std::optional<Rect>& dirty);

// Makes a shown window fully transparent with one update (the drawn pixels stay in the DIB).
// True when there was nothing to do or the update succeeded.
bool blank_cpu_overlay(CpuOverlay& overlay);

}  // namespace korvel
