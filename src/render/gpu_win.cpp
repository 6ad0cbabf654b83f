/*
 * Builds the hardware renderer over Direct3D, DXGI, Direct2D and DirectComposition, and draws
 * frames with it. try_gpu_renderer runs the set-up once and reports which renderer origin came of
 * it. For a frame, draw_gpu wraps the GpuRenderer in a Direct2DSink and hands it to
 * walk_draw_list, which stages sprites in gpu.sprites and calls back into the sink to flush them,
 * to draw the other commands, and to end and present the frame. The sink's calls share one device
 * context, one brush and one target bitmap, so a call that changes the target, transform or
 * antialiasing puts it back before it returns. Set-up failures travel back as text made by
 * com_error_text or com_step_error.
 */
#include "render/gpu_win.h"

#include <oleauto.h>

#include <cstddef>
#include <fmt/format.h>
#include <utility>

#include "core/handles_win.h"
#include "core/log.h"
#include "core/os.h"
#include "core/text.h"
#include "render/sprite_atlas.h"

namespace korvel {

// The staging lists go to AddSprites as they stand, so their items must be laid out as the
// Direct2D records they stand for.
static_assert(sizeof(GpuRectF) == sizeof(D2D1_RECT_F) && sizeof(GpuRectF) == SPRITE_DST_STRIDE);
// The last member's offset is checked besides the size: with four 4-byte fields, bottom must sit
// at byte 12 of 16 in both types.
static_assert(offsetof(GpuRectF, bottom) == offsetof(D2D1_RECT_F, bottom));
static_assert(sizeof(GpuRectU) == sizeof(D2D1_RECT_U) && sizeof(GpuRectU) == SPRITE_SRC_STRIDE);
static_assert(offsetof(GpuRectU, bottom) == offsetof(D2D1_RECT_U, bottom));
static_assert(sizeof(GpuColor) == sizeof(D2D1_COLOR_F) && sizeof(GpuColor) == SPRITE_COLOR_STRIDE);
static_assert(offsetof(GpuColor, a) == offsetof(D2D1_COLOR_F, a));
static_assert(sizeof(GpuMatrix) == sizeof(D2D1_MATRIX_3X2_F) && sizeof(GpuMatrix) == SPRITE_TRANSFORM_STRIDE);
// Six floats make 24 bytes, and the last, the vertical translation, sits at byte 20 in both types.
static_assert(offsetof(GpuMatrix, dy) == offsetof(D2D1_MATRIX_3X2_F, _32));

namespace {

// Layered and transparent together let mouse input through to the windows below; no-activate keeps
// the overlay from taking the focus, and the tool-window style keeps it off the taskbar and out of
// Alt+Tab.
constexpr DWORD OVERLAY_EX_STYLE = WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED |
                                   WS_EX_NOREDIRECTIONBITMAP | WS_EX_NOACTIVATE;
// Flip-model swap chains need at least two buffers. ResizeBuffers is given the same count.
constexpr UINT SWAP_CHAIN_BUFFERS = 2;
// Shared by the swap chain, the atlas and the target bitmap. Direct2D can use this BGRA format on
// a Direct3D device only when the device was made with BGRA support.
constexpr DXGI_FORMAT PIXEL_FORMAT = DXGI_FORMAT_B8G8R8A8_UNORM;
// At 96 DPI one device-independent unit is one pixel, so bitmap sizes and drawing coordinates need
// no scaling.
constexpr FLOAT PIXEL_DPI = 96;
constexpr UINT ADAPTER_NAME_MAX = 128;
// Tried in this order; the device gets the first level the hardware supports.
constexpr D3D_FEATURE_LEVEL FEATURE_LEVELS[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                                D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
// The field must be filled in, but it matters only for mitred joins, and the stroke style made
// here has round ones.
constexpr FLOAT ROUND_STROKE_MITER_LIMIT = 10;

constexpr D2D1_COLOR_F TRANSPARENT_BLACK{0, 0, 0, 0};
// Alpha 1 is what matters when erasing: DESTINATION_OUT keeps the share (1 - source alpha) of what
// is there, so full alpha leaves nothing.
constexpr D2D1_COLOR_F OPAQUE_WHITE{1, 1, 1, 1};
constexpr D2D1_MATRIX_3X2_F IDENTITY_MATRIX{1, 0, 0, 1, 0, 0};

std::string adapter_name(IDXGIDevice* device) {
  ComPtr<IDXGIAdapter> adapter;
  DXGI_ADAPTER_DESC desc{};
  if (FAILED(device->GetAdapter(&adapter)) || !adapter || FAILED(adapter->GetDesc(&desc))) return "unknown adapter";
  std::u16string_view name(reinterpret_cast<const char16_t*>(desc.Description), ADAPTER_NAME_MAX);
  // The description is a fixed array padded with nulls. The name ends at the first one; with none,
  // find gives npos and all 128 characters are kept.
  name = name.substr(0, name.find(u'\0'));
  return narrow(name);
}

D2D1_COLOR_F d2d_color(const GpuColor& c) { return {c.r, c.g, c.b, c.a}; }
D2D1_POINT_2F d2d_point(Vec2 p) { return {p.x, p.y}; }

// The Direct2D side of the walk, drawing into the renderer's device context.
class Direct2DSink final : public GpuSink {
 public:
  // Holds only a reference, so the renderer must outlive the sink; draw_gpu makes a new sink on
  // its stack for each frame.
  explicit Direct2DSink(GpuRenderer& gpu) : gpu_(gpu) {}

  void begin_draw(float left, float top) override {
    gpu_.context->BeginDraw();
    // With left = -1920, as when a monitor stands to the left of the primary one, the shift is
    // +1920, and a point at x = -1900 lands at x = 20 in the target.
    const D2D1_MATRIX_3X2_F origin{1, 0, 0, 1, -left, -top};
    gpu_.context->SetTransform(&origin);
    gpu_.context->Clear(&TRANSPARENT_BLACK);
  }

  // The argument can go unused because draw_gpu gives the walk gpu.sprites as its staging lists,
  // the same ones flush_sprites reads and empties. A caller that walked with other lists would
  // break this.
  GpuError draw_sprites(const SpriteStaging&) override { return flush_sprites(gpu_); }

  void fill_polygon(std::span<const Vec2> points, const GpuColor& brush) override {
    ComPtr<ID2D1PathGeometry1> geometry = path_geometry_from_points(gpu_.factory.Get(), points);
    if (!geometry) return;
    set_brush(brush);
    gpu_.context->FillGeometry(geometry.Get(), gpu_.brush.Get(), nullptr);
  }

  // The polygons are recorded into a command list with the identity transform, in screen
  // coordinates, and the list is drawn under the frame's transform with DESTINATION_OUT,
  // which clears what lies under them.
  bool erase_polygons(const DrawList& list, std::span<const DrawCmd> run) override {
    ComPtr<ID2D1CommandList> commands;
    // Tested before any state changes, so an early return leaves the context as it was. The target
    // bitmap is needed to switch back from the command list.
    if (FAILED(gpu_.context->CreateCommandList(&commands)) || !commands || !gpu_.target_bitmap) return false;
    D2D1_MATRIX_3X2_F kept{};
    gpu_.context->GetTransform(&kept);
    gpu_.context->SetTarget(commands.Get());
    gpu_.context->SetTransform(&IDENTITY_MATRIX);
    gpu_.brush->SetColor(&OPAQUE_WHITE);
    bool all = true;
    for (const DrawCmd& cmd : run) {
      ComPtr<ID2D1PathGeometry1> geometry = path_geometry_from_points(gpu_.factory.Get(), command_points(list, cmd));
      if (!geometry) {
        // One polygon without a geometry does not stop the rest; they are still erased, and the
        // result tells the walk that the run was incomplete.
        all = false;
        continue;
      }
      gpu_.context->FillGeometry(geometry.Get(), gpu_.brush.Get(), nullptr);
    }
    // The target and transform go back before Close is tested, so that even when it fails, the
    // frame's later commands draw into the back buffer and not into the command list.
    gpu_.context->SetTarget(gpu_.target_bitmap.Get());
    gpu_.context->SetTransform(&kept);
    // A command list can be drawn only once it is closed.
    if (FAILED(commands->Close())) return false;
    // The frame's transform is applied here, once: with left = -1920 and top = 0, a corner
    // recorded at (-1900, 10) erases at (20, 10). Had the polygons been recorded under that
    // transform too, they would be shifted twice. Where polygons of the run overlap, the list is
    // simply opaque, so the overlap is erased like the rest.
    gpu_.context->DrawImage(commands.Get(), nullptr, nullptr, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                            D2D1_COMPOSITE_MODE_DESTINATION_OUT);
    return all;
  }

  void draw_line(Vec2 from, Vec2 to, float width, const GpuColor& brush) override {
    set_brush(brush);
    gpu_.context->DrawLine(d2d_point(from), d2d_point(to), gpu_.brush.Get(), width, gpu_.stroke.Get());
  }

  void fill_ellipse(Vec2 centre, float radius_x, float radius_y, const GpuColor& brush) override {
    set_brush(brush);
    const D2D1_ELLIPSE ellipse{d2d_point(centre), radius_x, radius_y};
    gpu_.context->FillEllipse(&ellipse, gpu_.brush.Get());
  }

  void fill_rect(const GpuRectF& rect, const GpuColor& brush) override {
    set_brush(brush);
    const D2D1_RECT_F r{rect.left, rect.top, rect.right, rect.bottom};
    gpu_.context->FillRectangle(&r, gpu_.brush.Get());
  }

  GpuError end_draw() override {
    // Direct2D's drawing calls return no result of their own; an error in one of them is held back
    // and comes out here.
    const HRESULT hr = gpu_.context->EndDraw(nullptr, nullptr);
    if (FAILED(hr)) return com_error_text("EndDraw", hr);
    return std::nullopt;
  }

  GpuError present(std::uint32_t sync_interval) override {
    // The interval counts vertical blanks: on a 60 Hz screen, 1 allows 60 frames a second and 2
    // allows 30. Success codes other than S_OK pass as success, since FAILED looks only at the
    // sign.
    const HRESULT hr = gpu_.swap_chain->Present(sync_interval, 0);
    if (FAILED(hr)) return present_error_text(static_cast<std::uint32_t>(hr));
    return std::nullopt;
  }

 private:
  // A drawing call uses the colour the brush has at that moment, so one brush serves all commands
  // as long as each sets its colour first.
  void set_brush(const GpuColor& c) {
    const D2D1_COLOR_F color = d2d_color(c);
    gpu_.brush->SetColor(&color);
  }

  GpuRenderer& gpu_;
};

}  // namespace

// Must run soon after the failing call, on the same thread: GetErrorInfo hands over the thread's
// current error object and clears it, and a later COM call may replace it.
std::string com_error_text(std::string_view step, HRESULT hr) {
  std::string message;
  ComPtr<IErrorInfo> info;
  // S_OK is compared exactly because GetErrorInfo answers S_FALSE, also a success code, when there
  // is no error object.
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR description = nullptr;
    const HRESULT got = info->GetDescription(&description);
    // Takes the string over before anything is tested, so that it is released on each path.
    const UniqueBstr held(description);
    if (SUCCEEDED(got) && description != nullptr) {
      // A BSTR carries its own length, so the text is not searched for a terminating null.
      const std::u16string_view text(reinterpret_cast<const char16_t*>(description), SysStringLen(description));
      message = std::string(trim_ws(narrow(text)));
    }
  }
  // Also reached when the description was only white space, which trimming leaves empty.
  if (message.empty()) message = os::error_text(static_cast<std::uint32_t>(hr));
  return com_error_format(step, static_cast<std::uint32_t>(hr), message);
}

GpuError com_step_error(HRESULT hr, const void* object, std::string_view step) {
  if (FAILED(hr)) return com_error_text(step, hr);
  // E_POINTER rather than the call's own S_OK, so the log never calls a failure "completed
  // successfully".
  if (object == nullptr) return com_error_text(step, E_POINTER);
  return std::nullopt;
}

// Each step needs objects from the ones before, so the order is fixed. Everything is gathered in a
// local renderer that moves into the result only at the very end; a return through fail therefore
// leaves result.renderer empty and lets the locals release what was made.
GpuSetup create_gpu_renderer(const wchar_t* window_class, HINSTANCE instance, const Rect& virtual_screen) {
  GpuSetup result;
  // Moves the outer result out, so it must be the last thing done with it: each use is a return.
  const auto fail = [&result](std::string text) {
    result.error = std::move(text);
    return std::move(result);
  };

  // The window over the virtual screen. Without a redirection bitmap, all it shows is the
  // composition tree.
  HWND window = CreateWindowExW(OVERLAY_EX_STYLE, window_class, L"Korvel", WS_POPUP, virtual_screen.l,
                                virtual_screen.t, virtual_screen.r - virtual_screen.l,
                                virtual_screen.b - virtual_screen.t, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return fail(fmt::format("CreateWindowExW (gpu overlay) failed: {}", GetLastError()));
  // Destroyed with the scope unless the set-up gets through.
  UniqueWindow made(window);
  // A layered window stays invisible until its attributes are set, even after ShowWindow. 255 is
  // full opacity; per-pixel transparency comes from the swap chain.
  SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);

  // The swap chain covers the virtual screen.
  const SwapChainSize size = swap_chain_size(virtual_screen);
  if (size.error) return fail(*size.error);

  // Declared after the window's owner, so on a failure it is destroyed first and its interfaces
  // are released while the window still exists.
  GpuRenderer gpu;
  gpu.width = size.width;
  gpu.height = size.height;

  // The Direct3D device and the DXGI device behind it.
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                 FEATURE_LEVELS, static_cast<UINT>(std::size(FEATURE_LEVELS)), D3D11_SDK_VERSION,
                                 &gpu.device, nullptr, nullptr);
  // Only a hardware driver was asked for, so a machine without a usable one ends here instead of
  // getting a software device.
  if (FAILED(hr)) return fail(com_error_text("D3D11CreateDevice", hr));
  if (!gpu.device) return fail("D3D11CreateDevice returned no device");
  ComPtr<IDXGIDevice> dxgi_device;
  // The Direct2D and composition devices are both made from this DXGI device, which keeps all
  // drawing on one Direct3D device and lets Direct2D wrap the swap chain's buffer.
  hr = gpu.device.As(&dxgi_device);
  if (GpuError e = com_step_error(hr, dxgi_device.Get(), "IDXGIDevice cast")) return fail(*e);
  gpu.adapter = adapter_name(dxgi_device.Get());

  // The swap chain for composition.
  ComPtr<IDXGIFactory2> dxgi_factory;
  hr = CreateDXGIFactory2(0, __uuidof(IDXGIFactory2), reinterpret_cast<void**>(dxgi_factory.GetAddressOf()));
  if (GpuError e = com_step_error(hr, dxgi_factory.Get(), "CreateDXGIFactory2")) return fail(*e);
  DXGI_SWAP_CHAIN_DESC1 chain{};
  // A composition swap chain has no window to take its size from, so both sides must be given and
  // be non-zero; swap_chain_size keeps them at least 1.
  chain.Width = gpu.width;
  chain.Height = gpu.height;
  chain.Format = PIXEL_FORMAT;
  chain.Stereo = FALSE;
  // Flip-model buffers cannot be multisampled; edges are smoothed by Direct2D's own antialiasing.
  chain.SampleDesc = {1, 0};
  chain.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  chain.BufferCount = SWAP_CHAIN_BUFFERS;
  // Composition swap chains accept only stretch scaling and a flip-model swap effect.
  chain.Scaling = DXGI_SCALING_STRETCH;
  chain.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  // Lets the pixels that a frame leaves cleared show the desktop beneath.
  chain.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
  chain.Flags = 0;
  hr = dxgi_factory->CreateSwapChainForComposition(gpu.device.Get(), &chain, nullptr, &gpu.swap_chain);
  if (GpuError e = com_step_error(hr, gpu.swap_chain.Get(), "CreateSwapChainForComposition")) return fail(*e);

  // Direct2D over the same device; one unit is one pixel.
  D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
  hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                         reinterpret_cast<void**>(gpu.factory.GetAddressOf()));
  if (GpuError e = com_step_error(hr, gpu.factory.Get(), "D2D1CreateFactory")) return fail(*e);
  ComPtr<ID2D1Device> d2d_device;
  hr = gpu.factory->CreateDevice(dxgi_device.Get(), &d2d_device);
  if (GpuError e = com_step_error(hr, d2d_device.Get(), "ID2D1Factory1::CreateDevice")) return fail(*e);
  ComPtr<ID2D1DeviceContext> plain_context;
  hr = d2d_device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &plain_context);
  if (GpuError e = com_step_error(hr, plain_context.Get(), "CreateDeviceContext")) return fail(*e);
  // Sprite batches came with ID2D1DeviceContext3, so the plain context is asked for that
  // interface; an older system refuses here.
  hr = plain_context.As(&gpu.context);
  if (GpuError e = com_step_error(hr, gpu.context.Get(), "ID2D1DeviceContext3 cast (needs Windows 10 1703+)")) return fail(*e);
  gpu.context->SetDpi(PIXEL_DPI, PIXEL_DPI);
  gpu.context->SetUnitMode(D2D1_UNIT_MODE_PIXELS);

  // The composition tree, committed once; a frame only presents the swap chain.
  hr = DCompositionCreateDevice(dxgi_device.Get(), __uuidof(IDCompositionDevice),
                                reinterpret_cast<void**>(gpu.composition.GetAddressOf()));
  if (GpuError e = com_step_error(hr, gpu.composition.Get(), "DCompositionCreateDevice")) return fail(*e);
  // TRUE places the visual tree above any child windows of the overlay.
  hr = gpu.composition->CreateTargetForHwnd(window, TRUE, &gpu.target);
  if (GpuError e = com_step_error(hr, gpu.target.Get(), "CreateTargetForHwnd")) return fail(*e);
  hr = gpu.composition->CreateVisual(&gpu.visual);
  if (GpuError e = com_step_error(hr, gpu.visual.Get(), "CreateVisual")) return fail(*e);
  hr = gpu.visual->SetContent(gpu.swap_chain.Get());
  if (FAILED(hr)) return fail(com_error_text("SetContent", hr));
  hr = gpu.target->SetRoot(gpu.visual.Get());
  if (FAILED(hr)) return fail(com_error_text("SetRoot", hr));
  // Composition changes take effect only when committed. Later frames change the swap chain's
  // content, not the tree, and need no further commit.
  hr = gpu.composition->Commit();
  if (FAILED(hr)) return fail(com_error_text("Commit", hr));

  // The atlas and the drawing tools.
  const SpriteAtlas& atlas = sprite_atlas();
  const D2D1_BITMAP_PROPERTIES1 atlas_props{{PIXEL_FORMAT, D2D1_ALPHA_MODE_PREMULTIPLIED}, PIXEL_DPI, PIXEL_DPI,
                                            D2D1_BITMAP_OPTIONS_NONE, nullptr};
  // The pitch is the bytes from one row to the next: an atlas 256 pixels wide would give 256 * 4 =
  // 1024.
  hr = gpu.context->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(atlas.width), static_cast<UINT32>(atlas.height)},
                                 atlas.pixels.data(), static_cast<UINT32>(atlas.width * sizeof(std::uint32_t)),
                                 &atlas_props, &gpu.atlas);
  if (GpuError e = com_step_error(hr, gpu.atlas.Get(), "CreateBitmap(atlas)")) return fail(*e);
  hr = gpu.context->CreateSpriteBatch(&gpu.batch);
  if (GpuError e = com_step_error(hr, gpu.batch.Get(), "CreateSpriteBatch")) return fail(*e);
  hr = gpu.context->CreateSolidColorBrush(&OPAQUE_WHITE, nullptr, &gpu.brush);
  if (GpuError e = com_step_error(hr, gpu.brush.Get(), "CreateSolidColorBrush")) return fail(*e);
  const D2D1_STROKE_STYLE_PROPERTIES round{D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                           D2D1_LINE_JOIN_ROUND, ROUND_STROKE_MITER_LIMIT, D2D1_DASH_STYLE_SOLID, 0};
  // ID2D1Factory1 hides the plain stroke style's overload behind its own.
  ID2D1Factory* plain_factory = gpu.factory.Get();
  hr = plain_factory->CreateStrokeStyle(&round, nullptr, 0, &gpu.stroke);
  if (GpuError e = com_step_error(hr, gpu.stroke.Get(), "CreateStrokeStyle")) return fail(*e);

  // The staging lists and the target bitmap.
  gpu.sprites = new_sprite_staging();
  // Comes after the swap chain, whose buffer it wraps, and the context, whose target it sets.
  if (GpuError e = create_target_bitmap(gpu)) return fail(*e);

  // The intermediate objects go with this scope.
  log_line(fmt::format("renderer: gpu (Direct2D sprite batch + DirectComposition) on {}", gpu.adapter));
  // Shown only when every step has succeeded, and without taking the focus from the active window.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  // From here the renderer owns the window, and the local owner no longer destroys it.
  gpu.window = std::move(made);
  result.renderer = std::move(gpu);
  return result;
}

GpuAttempt try_gpu_renderer(const wchar_t* window_class, HINSTANCE instance, bool want_gpu, const Rect& virtual_screen) {
  // The origin keeps a CPU renderer chosen by the caller apart from one used because the set-up
  // failed.
  if (!want_gpu) return {std::nullopt, RendererOrigin::CpuByChoice};
  GpuSetup setup = create_gpu_renderer(window_class, instance, virtual_screen);
  if (setup.renderer) return {std::move(setup.renderer), RendererOrigin::Gpu};
  log_line(fmt::format("gpu init failed, using cpu: {}", setup.error));
  return {std::nullopt, RendererOrigin::CpuAfterGpuFailure};
}

// Used at set-up and again after each resize, since ResizeBuffers needs the old bitmap gone. The
// member is replaced only on success.
GpuError create_target_bitmap(GpuRenderer& gpu) {
  ComPtr<IDXGISurface> surface;
  // With Direct3D 11 and a flip-sequential chain, buffer 0 stands for the current back buffer
  // after every Present, so one bitmap serves all frames.
  HRESULT hr = gpu.swap_chain->GetBuffer(0, __uuidof(IDXGISurface), reinterpret_cast<void**>(surface.GetAddressOf()));
  if (GpuError e = com_step_error(hr, surface.Get(), "GetBuffer")) return e;
  // A back buffer can be drawn into but not used as a source, which CANNOT_DRAW declares.
  const D2D1_BITMAP_PROPERTIES1 props{{PIXEL_FORMAT, D2D1_ALPHA_MODE_PREMULTIPLIED}, PIXEL_DPI, PIXEL_DPI,
                                      D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
  ComPtr<ID2D1Bitmap1> bitmap;
  hr = gpu.context->CreateBitmapFromDxgiSurface(surface.Get(), &props, &bitmap);
  if (GpuError e = com_step_error(hr, bitmap.Get(), "CreateBitmapFromDxgiSurface")) return e;
  gpu.context->SetTarget(bitmap.Get());
  gpu.target_bitmap = std::move(bitmap);
  return std::nullopt;
}

GpuError flush_sprites(GpuRenderer& gpu) {
  SpriteStaging& staged = gpu.sprites;
  if (staged.dst.empty()) return std::nullopt;
  // Taken now because the lists are emptied before the draw that needs the count.
  const auto count = static_cast<UINT32>(staged.dst.size());
  // AddSprites appends, so without this the sprites of the previous flush would be drawn again.
  gpu.batch->Clear();
  const HRESULT hr = gpu.batch->AddSprites(
      count, reinterpret_cast<const D2D1_RECT_F*>(staged.dst.data()),
      reinterpret_cast<const D2D1_RECT_U*>(staged.src.data()), reinterpret_cast<const D2D1_COLOR_F*>(staged.colors.data()),
      reinterpret_cast<const D2D1_MATRIX_3X2_F*>(staged.transforms.data()), SPRITE_DST_STRIDE, SPRITE_SRC_STRIDE,
      SPRITE_COLOR_STRIDE, SPRITE_TRANSFORM_STRIDE);
  // Done before the result is tested, so a batch that failed is not staged again for the next
  // draw.
  clear_sprite_staging(staged);
  if (FAILED(hr)) return com_error_text("AddSprites", hr);
  // Sprite batches draw only without antialiasing.
  gpu.context->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  gpu.context->DrawSpriteBatch(gpu.batch.Get(), 0, count, gpu.atlas.Get(), D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                               D2D1_SPRITE_OPTIONS_NONE);
  // Polygons, lines and ellipses drawn after the batch need their smooth edges back.
  gpu.context->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  return std::nullopt;
}

ComPtr<ID2D1PathGeometry1> path_geometry_from_points(ID2D1Factory1* factory, std::span<const Vec2> points) {
  if (points.empty() || factory == nullptr) return nullptr;
  ComPtr<ID2D1PathGeometry1> geometry;
  if (FAILED(factory->CreatePathGeometry(&geometry)) || !geometry) return nullptr;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(geometry->Open(&sink)) || !sink) return nullptr;
  sink->BeginFigure(d2d_point(points[0]), D2D1_FIGURE_BEGIN_FILLED);
  // Closing the figure adds the last edge: three points make two lines here and a third from
  // EndFigure.
  for (const Vec2& p : points.subspan(1)) sink->AddLine(d2d_point(p));
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  // The sink's add calls return nothing, so an error in them shows only here. The geometry cannot
  // be drawn before its sink is closed.
  if (FAILED(sink->Close())) return nullptr;
  return geometry;
}

GpuError draw_gpu(GpuRenderer& gpu, bool& erase_failure_logged, const DrawList& list, std::int32_t left,
                  std::int32_t top, bool power_saving) {
  // The sink and the walk must work on the same staging lists, so both get them from this
  // renderer.
  Direct2DSink sink(gpu);
  return walk_draw_list(sink, gpu.sprites, erase_failure_logged, list, static_cast<float>(left),
                        static_cast<float>(top), power_saving);
}

GpuError resize_gpu_overlay(GpuRenderer& gpu, const Rect& virtual_screen) {
  // Happens before the size check, so when the new size is refused the window has already moved
  // while the swap chain keeps its old size.
  SetWindowPos(gpu.window.get(), HWND_TOPMOST, virtual_screen.l, virtual_screen.t, virtual_screen.r - virtual_screen.l,
               virtual_screen.b - virtual_screen.t, SWP_NOACTIVATE);
  const SwapChainSize size = swap_chain_size(virtual_screen);
  if (size.error) return size.error;
  // ResizeBuffers fails while anything still refers to the old buffers, and both the context's
  // target and target_bitmap do. If a later step fails, the renderer is left without a target.
  gpu.context->SetTarget(nullptr);
  gpu.target_bitmap.Reset();
  const HRESULT hr = gpu.swap_chain->ResizeBuffers(SWAP_CHAIN_BUFFERS, size.width, size.height, PIXEL_FORMAT, 0);
  if (FAILED(hr)) return com_error_text("ResizeBuffers", hr);
  // Recorded only once the chain has really changed size.
  gpu.width = size.width;
  gpu.height = size.height;
  return create_target_bitmap(gpu);
}

// Each Reset gives up only this struct's reference; an object that another still uses lives until
// that one lets go. Resetting an empty pointer does nothing.
void drop_gpu_renderer(GpuRenderer& gpu) {
  gpu.window.reset();
  gpu.device.Reset();
  gpu.swap_chain.Reset();
  gpu.context.Reset();
  gpu.target_bitmap.Reset();
  gpu.composition.Reset();
  gpu.target.Reset();
  gpu.visual.Reset();
  gpu.factory.Reset();
  gpu.atlas.Reset();
  gpu.batch.Reset();
  gpu.brush.Reset();
  gpu.stroke.Reset();
  // Assigning fresh lists gives their memory back, where clear_sprite_staging would keep the room.
  gpu.sprites = SpriteStaging{};
  gpu.adapter = std::string();
}

}  // namespace korvel
