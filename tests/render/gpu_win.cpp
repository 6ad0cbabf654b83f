/*
 * Checks the Direct2D and COM groundwork of the GPU renderer, then its set-up and the fall back to
 * the CPU overlays. The first tests need no window: vtable slots, interface ids, error texts and a
 * path geometry. Those on the GpuSetUp fixture share a window class registered once, and judge a
 * set-up by its error text, its log line and whether FindWindowW still finds a window of that
 * class. What a machine can compose differs, so several expectations branch on under_wine() or
 * accept either outcome.
 */
#include "render/gpu_win.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstdint>
#include <cstring>

#include "core/os.h"
#include "render/renderer_win.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// The vtable slot a pointer to a virtual member function stands for. g++ follows the Itanium
// C++ ABI here: such a pointer holds 1 + the function's byte offset in the vtable.
template <class Pmf>
std::ptrdiff_t vtable_slot(Pmf pmf) {
  // Two words under this ABI: the pointer or tagged offset, then the adjustment to `this`. The
  // static_assert stops a build whose compiler lays member pointers out differently, where the
  // copy below would read nonsense.
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adjust;
  };
  static_assert(sizeof(Pmf) == sizeof(Representation));
  Representation r;
  std::memcpy(&r, &pmf, sizeof r);
  // Function addresses are even here, so the low bit tells the two forms apart. With 8-byte
  // pointers, slot 67 lies at byte 536 and is stored as 537: (537 - 1) / 8 = 67.
  if ((r.ptr & 1) == 0) return -1;  // not virtual
  return static_cast<std::ptrdiff_t>((r.ptr - 1) / sizeof(void*));
}

// The slots Direct2D's own headers give these methods: IUnknown 3, ID2D1Resource 1,
// ID2D1RenderTarget 53, ID2D1DeviceContext 35, then our declarations.
TEST(Direct2DDeclarations, MethodsSitInTheirDocumentedVtableSlots) {
  // 3 + 1 + 53 = 57 slots come before ID2D1DeviceContext's own, and this is its eleventh. Its 35
  // methods end at slot 91, so ID2D1DeviceContext1 starts at 92. A method missing from a
  // declaration or out of order shifts those after it, and a call would then run a different
  // function of the real object.
  EXPECT_EQ(vtable_slot(&ID2D1DeviceContext::CreateCommandList), 57 + 10);
  EXPECT_EQ(vtable_slot(&ID2D1DeviceContext1::CreateFilledGeometryRealization), 92);
  EXPECT_EQ(vtable_slot(&ID2D1DeviceContext1::DrawGeometryRealization), 94);
  EXPECT_EQ(vtable_slot(&ID2D1DeviceContext2::CreateInk), 95);
  EXPECT_EQ(vtable_slot(&ID2D1DeviceContext2::CreateTransformedImageSource), 105);
  EXPECT_EQ(vtable_slot(&ID2D1DeviceContext3::CreateSpriteBatch), 106);
  EXPECT_EQ(vtable_slot(&ID2D1DeviceContext3::DrawSpriteBatch), 107);
  EXPECT_EQ(vtable_slot(&ID2D1SpriteBatch::AddSprites), 4);
  EXPECT_EQ(vtable_slot(&ID2D1SpriteBatch::GetSpriteCount), 7);
  EXPECT_EQ(vtable_slot(&ID2D1SpriteBatch::Clear), 8);
}

// QueryInterface picks the interface by these bytes alone, so one wrong digit would make the cast
// fail even where the system has the interface.
TEST(Direct2DDeclarations, InterfaceIds) {
  EXPECT_EQ(__uuidof(ID2D1DeviceContext3),
            (GUID{0x235a7496, 0x8351, 0x414c, {0xbc, 0xd4, 0x66, 0x72, 0xab, 0x2d, 0x8e, 0x00}}));
  EXPECT_EQ(__uuidof(ID2D1SpriteBatch),
            (GUID{0x4dc583bf, 0x3a10, 0x438a, {0x87, 0x22, 0xe9, 0x76, 0x52, 0x24, 0xf1, 0xf1}}));
}

TEST(ComErrorText, ThreadErrorInformationComesBeforeTheSystemText) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  // A writable array, because SetDescription takes a non-const string. The line break at its end
  // must be gone from the expected text below.
  wchar_t description[] = L"The device stopped answering.\r\n";
  create->SetDescription(description);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(&info), S_OK);
  // Error information belongs to the calling thread, so it has to be set on the thread that calls
  // com_error_text.
  ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);
  EXPECT_EQ(com_error_text("Commit", static_cast<HRESULT>(0x887a0006)),
            "Commit failed: HRESULT 0x887a0006 The device stopped answering.");
  // Taken once: the next failure reads the system's text.
  const std::string system_text = os::error_text(0x80004001);
  // The system's wording depends on its language, so the expected text is asked for rather than
  // spelled out.
  EXPECT_EQ(com_error_text("CreateVisual", E_NOTIMPL), "CreateVisual failed: HRESULT 0x80004001 " + system_text);
}

TEST(PathGeometry, AClosedFilledFigureThroughThePointsOrNone) {
  ComPtr<ID2D1Factory1> factory;
  D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
  ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                              reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
  // No points give a null geometry rather than an empty one, so callers have to test the pointer.
  EXPECT_FALSE(path_geometry_from_points(factory.Get(), {}));
  const Vec2 triangle[] = {{2, 1}, {12, 1}, {7, 9}};
  ComPtr<ID2D1PathGeometry1> geometry = path_geometry_from_points(factory.Get(), triangle);
  ASSERT_TRUE(geometry);
  UINT32 figures = 0;
  EXPECT_EQ(geometry->GetFigureCount(&figures), S_OK);
  EXPECT_EQ(figures, 1u);
  BOOL inside = FALSE;
  EXPECT_EQ(geometry->FillContainsPoint(D2D1_POINT_2F{7, 4}, nullptr, 0.25f, &inside), S_OK);
  EXPECT_TRUE(inside);
  // (2, 8) lies inside the triangle's bounding box but outside the triangle, whose left side is at
  // x = 2 + 5 * 7 / 8 = 6.375 there. A box drawn in its place would fail here.
  EXPECT_EQ(geometry->FillContainsPoint(D2D1_POINT_2F{2, 8}, nullptr, 0.25f, &inside), S_OK);
  EXPECT_FALSE(inside);
}

TEST(ComErrorText, ASuccessWithoutItsObjectIsAFailedPointer) {
  int object = 0;
  EXPECT_EQ(com_step_error(S_OK, &object, "CreateVisual"), std::nullopt);
  // A step passes when its HRESULT is a success and its object exists. A success code with a null
  // object, S_FALSE included, is reported as E_POINTER, while a failing HRESULT keeps its own
  // code.
  EXPECT_EQ(com_step_error(S_OK, nullptr, "CreateVisual"), com_error_text("CreateVisual", E_POINTER));
  // The 43 characters end right after the code, which leaves the system's wording out of the
  // comparison.
  EXPECT_EQ(com_step_error(S_FALSE, nullptr, "IDXGIDevice cast")->substr(0, 43),
            "IDXGIDevice cast failed: HRESULT 0x80004003");
  EXPECT_EQ(com_step_error(E_NOINTERFACE, nullptr, "ID2D1DeviceContext3 cast (needs Windows 10 1703+)"),
            com_error_format("ID2D1DeviceContext3 cast (needs Windows 10 1703+)", 0x80004002,
                             os::error_text(0x80004002)));
}


// Wine's ntdll exports this function and Windows' does not. The library is loaded in every
// process, so GetModuleHandleW is enough and nothing has to be freed.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// FindWindowW looks windows up by this name, so no other window may use it.
constexpr wchar_t TEST_CLASS[] = L"KorvelGpuTest";

// googletest builds a new fixture object for each test, so dir_ is made afresh too. The tests that
// search the log rely on not finding lines from an earlier test.
class GpuSetUp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = TEST_CLASS;
    RegisterClassExW(&wc);
  }
  test::ScopedDataDir dir_;
};

TEST_F(GpuSetUp, WithoutCompositionTheSetUpFailsAndLeavesNoWindow) {
  GpuSetup setup = create_gpu_renderer(TEST_CLASS, GetModuleHandleW(nullptr), Rect{0, 0, 1920, 1080});
  if (setup.renderer) {
    // A machine whose graphics card can do it all.
    ASSERT_FALSE(under_wine());
    EXPECT_EQ(setup.renderer->width, 1920u);
    EXPECT_EQ(setup.renderer->height, 1080u);
    EXPECT_TRUE(setup.renderer->target_bitmap);
    // A machine that can compose ends the test here, after checking that dropping the renderer
    // releases its device. The window check at the end is for the failed set-up.
    drop_gpu_renderer(*setup.renderer);
    EXPECT_FALSE(setup.renderer->device);
    return;
  }
  if (under_wine()) {
    EXPECT_EQ(setup.error, "CreateSwapChainForComposition failed: HRESULT 0x80004001 Not implemented.");
  } else {
    // Which step fails depends on the graphics card and driver, so just the shape of the message
    // is checked.
    EXPECT_NE(setup.error.find(" failed: "), std::string::npos) << setup.error;
  }
  EXPECT_EQ(FindWindowW(TEST_CLASS, nullptr), nullptr);
}

TEST_F(GpuSetUp, AFailedSetUpIsLoggedAndLeavesTheCpuRenderer) {
  const GpuAttempt by_choice = try_gpu_renderer(TEST_CLASS, GetModuleHandleW(nullptr), false, Rect{0, 0, 640, 480});
  EXPECT_FALSE(by_choice.gpu);
  EXPECT_EQ(by_choice.origin, RendererOrigin::CpuByChoice);
  EXPECT_EQ(FindWindowW(TEST_CLASS, nullptr), nullptr);

  // 16385 is one past the limit, which makes the set-up fail on any machine, with the same text.
  GpuAttempt attempt = try_gpu_renderer(TEST_CLASS, GetModuleHandleW(nullptr), true, Rect{0, 0, 16385, 1080});
  EXPECT_FALSE(attempt.gpu);
  EXPECT_EQ(attempt.origin, RendererOrigin::CpuAfterGpuFailure);
  const std::string log = test::read_all(dir_.base() / "Korvel" / "korvel.log");
  EXPECT_NE(log.find("] gpu init failed, using cpu: virtual screen 16385x1080 exceeds the 16384 px texture limit\n"),
            std::string::npos)
      << log;
  if (under_wine()) {
    attempt = try_gpu_renderer(TEST_CLASS, GetModuleHandleW(nullptr), true, Rect{0, 0, 1920, 1080});
    EXPECT_EQ(attempt.origin, RendererOrigin::CpuAfterGpuFailure);
    EXPECT_NE(test::read_all(dir_.base() / "Korvel" / "korvel.log")
                  .find("] gpu init failed, using cpu: CreateSwapChainForComposition failed: HRESULT 0x80004001 "
                        "Not implemented.\n"),
              std::string::npos);
  }
}

// What a start without --cpu does when the graphics card cannot compose: the CPU overlays
// serve, and no GPU overlay window is left behind.
TEST_F(GpuSetUp, CreateGpuOverlayFallsBackToTheCpuOverlays) {
  const Monitor monitors[] = {{{0, 0, 640, 480}, {0, 0, 640, 440}}};
  const HINSTANCE instance = GetModuleHandleW(nullptr);

  Renderer by_choice = create_gpu_overlay(TEST_CLASS, instance, false, monitors, Rect{0, 0, 640, 480});
  EXPECT_EQ(by_choice.origin, RendererOrigin::CpuByChoice);
  EXPECT_FALSE(by_choice.is_gpu());
  EXPECT_EQ(by_choice.cpu.size(), 1u);
  // The first renderer's window has to go before the second start: FindWindowW returns a single
  // match and could otherwise hand back the old one.
  replace_renderer(by_choice);
  EXPECT_EQ(FindWindowW(TEST_CLASS, nullptr), nullptr);
  EXPECT_EQ(test::read_all(dir_.base() / "Korvel" / "korvel.log").find("gpu init failed"), std::string::npos);

  // Under Wine the composition swap chain is not implemented; elsewhere the texture limit
  // stops the set-up.
  const Rect screen = under_wine() ? Rect{0, 0, 640, 480} : Rect{0, 0, 16385, 480};
  const std::string failed =
      under_wine() ? "] gpu init failed, using cpu: CreateSwapChainForComposition failed: HRESULT 0x80004001 "
                     "Not implemented.\n"
                   : "] gpu init failed, using cpu: virtual screen 16385x480 exceeds the 16384 px texture limit\n";
  Renderer fallback = create_gpu_overlay(TEST_CLASS, instance, true, monitors, screen);
  EXPECT_EQ(fallback.origin, RendererOrigin::CpuAfterGpuFailure);
  EXPECT_FALSE(fallback.is_gpu());
  ASSERT_EQ(fallback.cpu.size(), 1u);
  // Copied before replace_renderer empties the list, so that IsWindow can still ask about it
  // afterwards.
  const HWND window = fallback.cpu[0].window.get();
  EXPECT_EQ(FindWindowW(TEST_CLASS, nullptr), window);
  // This style belongs to windows shown through composition, so its absence tells the CPU overlay
  // from a GPU window left behind.
  EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_NOREDIRECTIONBITMAP, 0);
  replace_renderer(fallback);
  EXPECT_TRUE(fallback.cpu.empty());
  EXPECT_FALSE(IsWindow(window));

  const std::string log = test::read_all(dir_.base() / "Korvel" / "korvel.log");
  const std::string cpu = "] renderer: cpu (UpdateLayeredWindowIndirect, 1 overlay windows, one per monitor)\n";
  ASSERT_NE(log.find(failed), std::string::npos) << log;
  // The search starts at the failure line, so a cpu line written before it does not count.
  EXPECT_NE(log.find(cpu, log.find(failed)), std::string::npos) << log;
}

TEST_F(GpuSetUp, AVirtualScreenBeyondTheTextureLimitFailsBeforeAnyDevice) {
  // Under Wine this message still wins over the unimplemented swap chain, which shows that the
  // size is checked first.
  GpuSetup setup = create_gpu_renderer(TEST_CLASS, GetModuleHandleW(nullptr), Rect{0, 0, 16385, 1080});
  EXPECT_FALSE(setup.renderer);
  EXPECT_EQ(setup.error, "virtual screen 16385x1080 exceeds the 16384 px texture limit");
  EXPECT_EQ(FindWindowW(TEST_CLASS, nullptr), nullptr);
}

TEST_F(GpuSetUp, AMissingWindowClassFailsAtTheWindow) {
  // Clears an error code left by earlier calls, so the number in the message has to come from the
  // set-up itself.
  SetLastError(0);
  GpuSetup setup = create_gpu_renderer(L"KorvelNoSuchClass", GetModuleHandleW(nullptr), Rect{0, 0, 100, 100});
  EXPECT_FALSE(setup.renderer);
  // Windows says ERROR_CANNOT_FIND_WND_CLASS, Wine ERROR_CLASS_DOES_NOT_EXIST.
  EXPECT_TRUE(setup.error == "CreateWindowExW (gpu overlay) failed: 1407" ||
              setup.error == "CreateWindowExW (gpu overlay) failed: 1411")
      << setup.error;
}

}  // namespace
}  // namespace korvel
