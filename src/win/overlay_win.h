// Overlay: the whole state of the user-interface thread between start-up and shutdown, boxed
// into the FrameDriver, and the frame step that runs on it.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "render/draw.h"
#include "render/renderer_win.h"
#include "win/frame_driver.h"

namespace korvel {

struct Overlay {
  Clock::time_point deadline;          // Timer frames do nothing before it, Loop frames sleep until it
  Clock::time_point last_frame_at;     // the previous frame, for the simulation's frame time
  Clock::time_point stats_started_at;  // the end of start-up
  std::wstring overlay_class;          // KorvelOverlay, for making overlay windows again
  HINSTANCE instance = nullptr;
  NOTIFYICONDATAW tray_icon{};         // the notification-area icon as it was added
  HWND tray_window = nullptr;          // the hidden tray window
  Rect virtual_rect;                   // bounding box of all monitor rectangles
  std::vector<Monitor> monitors;       // primary first, then by left, then by top edge
  Renderer renderer;                   // the GPU renderer or the CPU overlays
  DrawList scene;                      // the frame's drawing commands
  float scale = 1;                     // system DPI / 96, not clamped
  bool power_saving = false;           // on battery power or with battery saver on
  bool ignore_away = false;            // --ignore-away
  std::optional<float> intensity_override;  // --intensity
  bool blit_failure_logged = false;    // a failed UpdateLayeredWindowIndirect was logged
};

// One frame; false only in Shutdown mode.
bool frame(Overlay& overlay, FrameMode mode);

}  // namespace korvel
