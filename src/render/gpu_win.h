// The graphics-card renderer: one window over the whole virtual screen whose content is a
// composition swap chain handed to DirectComposition; Direct2D draws the DrawList into it,
// nearly all of it as one sprite batch cut from the sprite atlas. The drawing logic itself is
// the walk of gpu.h; this file holds the Direct3D, DXGI, Direct2D and DirectComposition side.
#pragma once

#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dcomp.h>
#include <dxgi1_3.h>
#include <wrl/client.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/geometry.h"
#include "core/handles_win.h"
#include "draw/draw.h"
#include "render/d2d1_3_win.h"
#include "render/gpu.h"
#include "render/renderer_origin.h"

namespace korvel {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// Every interface pointer holds one reference. The UI thread alone uses it.
struct GpuRenderer {
  SpriteStaging sprites;                     // instances waiting for the next sprite-batch draw
  std::string adapter;                       // the graphics adapter's description, for the log
  ComPtr<ID3D11Device> device;
  ComPtr<IDXGISwapChain1> swap_chain;        // made for composition, premultiplied alpha
  ComPtr<ID2D1DeviceContext3> context;       // all drawing goes through it
  ComPtr<IDCompositionDevice> composition;
  ComPtr<IDCompositionTarget> target;        // bound to the overlay window, topmost
  ComPtr<IDCompositionVisual> visual;        // the root visual; its content is the swap chain
  ComPtr<ID2D1Factory1> factory;             // makes path geometries
  ComPtr<ID2D1Bitmap1> atlas;                // the sprite atlas, uploaded once
  ComPtr<ID2D1SpriteBatch> batch;            // refilled at every flush
  ComPtr<ID2D1SolidColorBrush> brush;        // of every non-sprite command; coloured before each use
  ComPtr<ID2D1StrokeStyle> stroke;           // round caps and joins, for lines
  ComPtr<ID2D1Bitmap1> target_bitmap;        // the swap chain's back buffer; none while resizing
  std::uint32_t width = 1;                   // the swap chain's size: the virtual screen's, each
  std::uint32_t height = 1;                  // at least 1
  UniqueWindow window;                       // the overlay window

  GpuRenderer() = default;
  GpuRenderer(GpuRenderer&&) = default;
  GpuRenderer& operator=(GpuRenderer&&) = default;
  GpuRenderer(const GpuRenderer&) = delete;
  GpuRenderer& operator=(const GpuRenderer&) = delete;
};

// "{step} failed: HRESULT 0x{hr} {message}": the message is what the failing call left as the
// thread's error information, else the system's text for the code. Every failed Direct3D,
// DXGI, Direct2D and DirectComposition call is reported with it.
std::string com_error_text(std::string_view step, HRESULT hr);

// The error of a set-up call: its com_error_text when it failed, and when it reported success
// but handed back no object, that of E_POINTER; none when it made its object.
GpuError com_step_error(HRESULT hr, const void* object, std::string_view step);

// The GPU renderer, or the text of the set-up step that failed.
struct GpuSetup {
  std::optional<GpuRenderer> renderer;
  std::string error;
};

// Builds the window, the device chain, the composition tree (committed once, here), the atlas
// bitmap, the sprite batch, the brush, the stroke style and the target bitmap, then shows the
// window. On a failure everything made so far is released and the window destroyed.
GpuSetup create_gpu_renderer(const wchar_t* window_class, HINSTANCE instance, const Rect& virtual_screen);

// The first half of create_gpu_overlay: the GPU renderer when it is asked for and its whole
// set-up succeeds; otherwise none, with the origin the CPU renderer that replaces it gets. A
// failed set-up is logged as "gpu init failed, using cpu: {}".
struct GpuAttempt {
  std::optional<GpuRenderer> gpu;
  RendererOrigin origin = RendererOrigin::CpuByChoice;
};
GpuAttempt try_gpu_renderer(const wchar_t* window_class, HINSTANCE instance, bool want_gpu, const Rect& virtual_screen);

// Makes the Direct2D target bitmap over the swap chain's buffer 0 and sets it as the target.
GpuError create_target_bitmap(GpuRenderer& gpu);

// Draws the staged instances with one sprite-batch draw from the atlas and empties the lists;
// nothing when none is staged.
GpuError flush_sprites(GpuRenderer& gpu);

// A closed, filled path through the points; none for no points or when any call fails.
ComPtr<ID2D1PathGeometry1> path_geometry_from_points(ID2D1Factory1* factory, std::span<const Vec2> points);

// One frame of the list, drawn with the virtual screen's corner (left, top) at the window's
// origin, presented with sync interval 2 while saving power, else 1; erase_failure_logged as
// walk_draw_list has it.
GpuError draw_gpu(GpuRenderer& gpu, bool& erase_failure_logged, const DrawList& list, std::int32_t left,
                  std::int32_t top, bool power_saving);

// Moves the window over a new virtual screen and resizes the swap chain to it.
GpuError resize_gpu_overlay(GpuRenderer& gpu, const Rect& virtual_screen);

// Releases the drawing objects in a fixed order, then the staging lists and the adapter name;
// the window goes before them.
void drop_gpu_renderer(GpuRenderer& gpu);

}  // namespace korvel
