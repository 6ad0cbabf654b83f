/*
 * Builds a layered popup window and a matching pixel surface for each monitor, and hands finished
 * pixels to the window through one shared update helper. A record joins the list only when its
 * window, memory DC and bitmap all exist, so later code can draw through `pixel_span` at once.
 * Presenting and blanking go through the same call and differ in the constant alpha, 255 or 0.
 * Much of the rest is teardown order, because the bitmap, the DC it is selected into and the raw
 * pixel pointer depend on one another.
 */
#include "render/cpu_overlay_win.h"

#include <utility>

#include <fmt/format.h>

#include "core/geometry_text.h"
#include "core/log.h"
#include "render/dib_win.h"

namespace korvel {

// `pixels` is a plain pointer into the DIB's memory, so it is nulled in the source; otherwise the
// moved-from record would still offer a span over memory it no longer owns.
CpuOverlay::CpuOverlay(CpuOverlay&& o) noexcept
    : raster(std::move(o.raster)),
      window(std::move(o.window)),
      monitor(o.monitor),
      memory_dc(std::move(o.memory_dc)),
      bitmap(std::move(o.bitmap)),
      dib_selected(std::move(o.dib_selected)),
      pixels(std::exchange(o.pixels, nullptr)),
      pending(o.pending),
      shown(o.shown),
      paused(o.paused) {}

CpuOverlay& CpuOverlay::operator=(CpuOverlay&& o) noexcept {
  if (this != &o) {
    // The old surface goes first, while its DC is still alive: assigning `memory_dc` before that
    // would delete the DC with the old DIB still selected into it.
    release_dib_surface(*this);
    raster = std::move(o.raster);
    window = std::move(o.window);
    monitor = o.monitor;
    memory_dc = std::move(o.memory_dc);
    bitmap = std::move(o.bitmap);
    dib_selected = std::move(o.dib_selected);
    pixels = std::exchange(o.pixels, nullptr);
    pending = o.pending;
    shown = o.shown;
    paused = o.paused;
  }
  return *this;
}

CpuOverlay::~CpuOverlay() {
  // Members are destroyed in reverse order of declaration, which would take the surface before the
  // window, hence the explicit reset.
  window.reset();
  release_dib_surface(*this);
}

std::span<std::uint32_t> CpuOverlay::pixel_span() const {
  if (pixels == nullptr) return {};
  // Both factors are widened before multiplying, so the product is not limited to 32-bit signed
  // range.
  return {pixels, static_cast<std::size_t>(width()) * static_cast<std::size_t>(height())};
}

void release_dib_surface(CpuOverlay& o) {
  // GDI does not delete a bitmap that is selected into a DC, so the DC's own bitmap is put back
  // before the DIB is deleted.
  o.dib_selected = SelectedObject();
  o.bitmap.reset();
  o.memory_dc.reset();
  o.pixels = nullptr;
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<Rect>().swap(o.raster.dirty);
  std::vector<Rect>().swap(o.raster.drawn);
}

void release_dib_surfaces(std::vector<CpuOverlay>& overlays) {
  for (CpuOverlay& o : overlays) release_dib_surface(o);
  // The destructors release each surface again, which finds only empty handles.
  overlays.clear();
}

std::vector<CpuOverlay> create_cpu_overlay(const wchar_t* window_class, HINSTANCE instance,
                                           std::span<const Monitor> monitors) {
  std::vector<CpuOverlay> out;
  for (const Monitor& m : monitors) {
    const Rect& r = m.rect;
    // Created without WS_VISIBLE, so the window stays hidden until its first successful update.
    UniqueWindow window(CreateWindowExW(CPU_OVERLAY_EX_STYLE, window_class, L"Korvel", WS_POPUP, r.l, r.t,
                                        r.r - r.l, r.b - r.t, nullptr, nullptr, instance, nullptr));
    if (window == nullptr) {
      log_line(fmt::format("CreateWindowExW (cpu overlay) failed: {}", GetLastError()));
      continue;
    }
    CpuOverlay o;
    o.monitor = r;
    const TopDownDib dib = create_top_down_dib(r.r - r.l, r.b - r.t);
    o.bitmap.reset(dib.bitmap);
    o.memory_dc.reset(CreateCompatibleDC(nullptr));
    if (o.memory_dc == nullptr || o.bitmap == nullptr) {
      log_line(fmt::format("CreateDIBSection failed for {}: {}", debug_text(r), GetLastError()));
      // Whichever of the two was made goes with the record, and the window with it.
      continue;
    }
    o.pixels = dib.bits;
    o.dib_selected = SelectedObject(o.memory_dc.get(), o.bitmap.get());
    o.raster = new_raster_state();
    o.window = std::move(window);
    out.push_back(std::move(o));
  }
  log_line(fmt::format("renderer: cpu (UpdateLayeredWindowIndirect, {} overlay windows, one per monitor)", out.size()));
  return out;
}

namespace {

// UpdateLayeredWindowIndirect from the memory DC with the source's per-pixel alpha scaled by
// `alpha` (255 as drawn, 0 fully transparent).
bool update_layered(CpuOverlay& o, const std::optional<Rect>& dirty, BYTE alpha) {
  // Screen coordinates, negative for a monitor left of or above the primary one.
  POINT destination{o.monitor.l, o.monitor.t};
  SIZE size{o.width(), o.height()};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  RECT dirty_in_window{};
  UPDATELAYEREDWINDOWINFO info{};
  info.cbSize = sizeof(info);
  info.hdcDst = nullptr;
  info.pptDst = &destination;
  info.psize = &size;
  info.hdcSrc = o.memory_dc.get();
  info.pptSrc = &source;
  info.crKey = 0;
  info.pblend = &blend;
  info.dwFlags = ULW_ALPHA;
  if (dirty) {
    // The dirty rectangle is relative to the window: on a monitor starting at x = 1920, screen x
    // 2020 becomes 100. Without one, prcDirty stays null and the whole window is updated.
    dirty_in_window = RECT{dirty->l - o.monitor.l, dirty->t - o.monitor.t, dirty->r - o.monitor.l,
                           dirty->b - o.monitor.t};
    info.prcDirty = &dirty_in_window;
  }
  static_assert(sizeof(UPDATELAYEREDWINDOWINFO) == 80);
  return UpdateLayeredWindowIndirect(o.window.get(), &info) != 0;
}

}  // namespace

bool present_cpu_overlay(CpuOverlay& o, const std::optional<Rect>& dirty) {
  if (!update_layered(o, dirty, 255)) return false;
  // Shown only after an update has succeeded, so the window never appears without content; after a
  // failure `shown` stays false and the next plan sends the whole buffer again.
  if (!o.shown) {
    ShowWindow(o.window.get(), SW_SHOWNOACTIVATE);
    o.shown = true;
  }
  return true;
}

bool blank_cpu_overlay(CpuOverlay& o) {
  if (!o.shown || o.paused || o.memory_dc == nullptr) return true;
  return update_layered(o, std::nullopt, 0);
}

}  // namespace korvel
