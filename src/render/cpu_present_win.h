// One frame of the CPU overlays over a draw list, the Windows half of cpu_present.h: an overlay
// whose monitor is paused is hidden and draws nothing, every other one rasterises the list and
// sends to its window what its plan says.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "core/geometry.h"
#include "draw/draw.h"
#include "render/cpu_overlay_win.h"
#include "render/tile_pool.h"

namespace korvel {

struct CpuFrame {
  std::chrono::steady_clock::time_point present_start;  // the rasterising was done, the window updates began
  bool presented = false;                // a window update succeeded
  std::optional<DWORD> failure;          // GetLastError of the first update that failed
};

// `pool` draws the tiles beside the caller (none: alone); `drag_clip`, while a window drag is
// followed, limits what is sent to the region around the moving windows, and the rest waits.
// A failed update keeps its pending rectangle, so the next frame sends the change again.
CpuFrame draw_cpu_overlays(std::vector<CpuOverlay>& overlays, const DrawList& list,
                           std::span<const Rect> paused_rects, TilePool* pool, const std::optional<Rect>& drag_clip);

}  // namespace korvel
