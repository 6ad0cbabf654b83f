/*
 * Puts the GPU overlay and the per-monitor CPU overlays behind one handle, each function choosing
 * its path by whether the gpu member is filled.
 */
#include "render/renderer_win.h"

#include <utility>

namespace korvel {

Renderer create_gpu_overlay(const wchar_t* window_class, HINSTANCE instance, bool want_gpu,
                            std::span<const Monitor> monitors, const Rect& virtual_screen) {
  GpuAttempt attempt = try_gpu_renderer(window_class, instance, want_gpu, virtual_screen);
  Renderer r;
  // Copied on both paths, so a renderer that falls back to the CPU still tells why.
  r.origin = attempt.origin;
  if (attempt.gpu) {
    r.gpu = std::move(attempt.gpu);
  } else {
    r.cpu = create_cpu_overlay(window_class, instance, monitors);
  }
  return r;
}

std::vector<HWND> renderer_windows(const Renderer& r) {
  std::vector<HWND> out;
  if (r.gpu) {
    if (r.gpu->window != nullptr) out.push_back(r.gpu->window.get());
    return out;
  }
  for (const CpuOverlay& o : r.cpu) {
    // Overlays without a window are skipped, so positions in the result need not match those in
    // r.cpu.
    if (o.window != nullptr) out.push_back(o.window.get());
  }
  return out;
}

void blank_renderer(Renderer& r) {
  if (r.gpu) {
    if (r.gpu->window != nullptr) ShowWindow(r.gpu->window.get(), SW_HIDE);
    return;
  }
  for (CpuOverlay& o : r.cpu) {
    if (!blank_cpu_overlay(o)) ShowWindow(o.window.get(), SW_HIDE);
  }
}

void replace_renderer(Renderer& renderer) {
  Renderer old = std::exchange(renderer, Renderer{});
  // The exchange reset this to CpuByChoice; the old value goes back in.
  renderer.origin = old.origin;
  // Every window goes before what any of them showed.
  for (CpuOverlay& o : old.cpu) o.window.reset();
  if (old.gpu) {
    drop_gpu_renderer(*old.gpu);
  } else {
    release_dib_surfaces(old.cpu);
  }
}

}  // namespace korvel
