// The overlay's renderer: the graphics-card renderer with its one window over the virtual
// screen, or the CPU overlays, one layered window per monitor; with where it came from.
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <vector>

#include "core/geometry.h"
#include "render/cpu_overlay_win.h"
#include "render/gpu_win.h"

namespace korvel {

struct Renderer {
  std::optional<GpuRenderer> gpu;  // present for the GPU renderer
  std::vector<CpuOverlay> cpu;     // the CPU overlays when there is no GPU renderer
  RendererOrigin origin = RendererOrigin::CpuByChoice;

  bool is_gpu() const { return gpu.has_value(); }
};

// The GPU renderer when it is wanted and its set-up succeeds, else the CPU overlays for the
// monitors (origin 1 by choice, 2 after a failed GPU set-up). Always a usable renderer.
Renderer create_gpu_overlay(const wchar_t* window_class, HINSTANCE instance, bool want_gpu,
                            std::span<const Monitor> monitors, const Rect& virtual_screen);

// Every window of the renderer: the GPU one, or each CPU overlay's in monitor order.
std::vector<HWND> renderer_windows(const Renderer& renderer);

// Makes every window of the renderer show nothing at once, ahead of the slower teardown. A CPU
// overlay gets a fully transparent update: hiding a window that covers a screen first waits
// for the window manager to have mapped it under Wine, up to 2 s when there is none. A GPU
// window, and a CPU overlay whose update fails, is hidden.
void blank_renderer(Renderer& renderer);

// Takes the renderer out, leaving an empty CPU renderer; destroys its windows, then releases
// its drawing objects.
void replace_renderer(Renderer& renderer);

}  // namespace korvel
