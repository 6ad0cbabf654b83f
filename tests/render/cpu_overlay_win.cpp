// The CPU overlay windows under the real window manager of this process.
#include "render/cpu_overlay_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "render/cpu_present_win.h"

#include "support/messages_win.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// The name is used to register the class, to create the overlays through make, and to find
// leftover windows by class name, so the three places must agree.
constexpr const wchar_t* TEST_OVERLAY_CLASS = L"KorvelOverlayTest";
constexpr const wchar_t* TEST_BELOW_CLASS = L"KorvelBelowTest";

// Kept outside the fixture because a plain window procedure has no test object to reach. The click
// test sets it to zero just before it sends input.
int LBUTTON_DOWNS = 0;

// Counts the press and still hands it to the default procedure, so the window otherwise behaves as
// an ordinary one.
LRESULT CALLBACK below_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN) ++LBUTTON_DOWNS;
  return DefWindowProcW(w, m, wp, lp);
}

// Fixture for tests that make real windows. Each test stores what make returns in overlays_,
// because TearDown releases the surfaces of that vector only. dir_ is declared before overlays_
// and so outlives it: the scoped data folder is still in place while the overlays are destroyed.
class CpuOverlayWindows : public ::testing::Test {
 protected:
  // Runs once for the suite, since a class name can be registered only once in a process. The
  // second registration reuses wc and changes just the procedure, the name and the background.
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = TEST_OVERLAY_CLASS;
    RegisterClassW(&wc);
    wc.lpfnWndProc = below_proc;
    wc.lpszClassName = TEST_BELOW_CLASS;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&wc);
  }
  // Also runs after a failed ASSERT, and before the members are destroyed, so the surfaces are
  // released while their overlays still exist.
  void TearDown() override {
    release_dib_surfaces(overlays_);
  }
  std::string log() const { return test::read_all(dir_.base() / "Korvel" / "korvel.log"); }
  std::vector<CpuOverlay> make(std::vector<Monitor> monitors) {
    return create_cpu_overlay(TEST_OVERLAY_CLASS, GetModuleHandleW(nullptr), monitors);
  }
  test::ScopedDataDir dir_;
  std::vector<CpuOverlay> overlays_;
};

// Uses two monitors of different sizes side by side, so a window given the wrong monitor's place
// or size shows up. The first half checks the state after creation, the second half what a first
// update changes.
TEST_F(CpuOverlayWindows, OneLayeredClickThroughTopmostWindowPerMonitor) {
  const Rect a{0, 0, 640, 480};
  const Rect b{640, 0, 1040, 300};
  overlays_ = make({Monitor{a, a}, Monitor{b, b}});
  ASSERT_EQ(overlays_.size(), 2u);
  EXPECT_NE(log().find("] renderer: cpu (UpdateLayeredWindowIndirect, 2 overlay windows, one per monitor)\n"),
            std::string::npos);
  for (const CpuOverlay& o : overlays_) {
    const LONG_PTR ex = GetWindowLongPtrW(o.window.get(), GWL_EXSTYLE);
    // Each bit is masked out by itself, so a further extended style on the window does not fail
    // the test, while a missing one is named in hex.
    for (LONG_PTR bit : std::initializer_list<LONG_PTR>{WS_EX_TOPMOST, WS_EX_TRANSPARENT, WS_EX_TOOLWINDOW, WS_EX_LAYERED, WS_EX_NOACTIVATE}) {
      EXPECT_EQ(ex & bit, bit) << std::hex << bit;
    }
    EXPECT_EQ(GetWindowLongPtrW(o.window.get(), GWL_STYLE) & WS_POPUP, WS_POPUP);
    RECT r{};
    GetWindowRect(o.window.get(), &r);
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), o.monitor);
    EXPECT_FALSE(IsWindowVisible(o.window.get()));  // shown by its first update
    EXPECT_FALSE(o.shown);
    EXPECT_FALSE(o.pending.has_value());
    EXPECT_NE(o.pixels, nullptr);
    // One 32-bit value per pixel without padding: 640 * 480 = 307200 for the first monitor and 400
    // * 300 = 120000 for the second.
    EXPECT_EQ(o.pixel_span().size(), static_cast<std::size_t>(o.width() * o.height()));
  }
  EXPECT_EQ(overlays_[1].monitor, b);

  // The first update shows the window although nothing was drawn into it. The second monitor's
  // overlay gets no update and must stay hidden.
  EXPECT_TRUE(present_cpu_overlay(overlays_[0], std::nullopt));
  EXPECT_TRUE(overlays_[0].shown);
  EXPECT_TRUE(IsWindowVisible(overlays_[0].window.get()));
  EXPECT_TRUE(present_cpu_overlay(overlays_[0], Rect{10, 10, 50, 40}));
  EXPECT_FALSE(IsWindowVisible(overlays_[1].window.get()));
}

// The monitor that fails comes first, so the test also shows that the loop goes on to the next one
// instead of giving up.
TEST_F(CpuOverlayWindows, AMonitorWithoutABitmapGetsNoOverlay) {
  const Rect good{0, 0, 200, 100};
  const Rect empty{200, 0, 200, 100};  // no pixels: the DIB section cannot be made
  overlays_ = make({Monitor{empty, empty}, Monitor{good, good}});
  ASSERT_EQ(overlays_.size(), 1u);
  EXPECT_EQ(overlays_[0].monitor, good);
  const std::string text = log();
  EXPECT_NE(text.find("] CreateDIBSection failed for Rect { l: 200, t: 0, r: 200, b: 100 }: "), std::string::npos);
  EXPECT_NE(text.find("1 overlay windows, one per monitor"), std::string::npos);
  // The failed monitor's window is gone.
  int windows = 0;
  // Visits this thread's top-level windows whether visible or not, which matters because an
  // overlay is hidden until its first update. The callback captures nothing, so the counter
  // travels through the LPARAM.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM n) {
        wchar_t name[64] = {};
        GetClassNameW(w, name, 64);
        if (std::wstring_view(name) == TEST_OVERLAY_CLASS) ++*reinterpret_cast<int*>(n);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, 1);
}

// Both windows cover the same rectangle, so a press inside it can reach the lower one only by
// passing through the overlay.
TEST_F(CpuOverlayWindows, ClicksPassToTheWindowBelow) {
  const Rect r{100, 100, 500, 400};
  // Topmost too, so windows of other tests running beside this one cannot cover it.
  const HWND below = CreateWindowExW(WS_EX_TOPMOST, TEST_BELOW_CLASS, L"below", WS_POPUP | WS_VISIBLE, r.l, r.t, r.r - r.l,
                                     r.b - r.t, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(below, nullptr);
  overlays_ = make({Monitor{r, r}});
  ASSERT_EQ(overlays_.size(), 1u);
  // Paint the whole overlay opaque, so only its styles can let the click through.
  std::fill(overlays_[0].pixel_span().begin(), overlays_[0].pixel_span().end(), 0xFFFFFFFFu);
  ASSERT_TRUE(present_cpu_overlay(overlays_[0], std::nullopt));
  test::pump_messages_for(std::chrono::milliseconds(300));

  // The middle of the rectangle: (100 + 500) / 2 = 300 and (100 + 400) / 2 = 250.
  const POINT centre{300, 250};
  EXPECT_EQ(WindowFromPoint(centre), below);

  // The input below carries no position, so the click lands wherever the cursor is and the cursor
  // has to be moved first.
  SetCursorPos(centre.x, centre.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  LBUTTON_DOWNS = 0;
  // The result is the number of events inserted. Stopping here on a shortfall spares the wait
  // below, which lasts up to 1500 * 20 ms = 30 s.
  ASSERT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
  // The click comes through the X server within milliseconds here, a second or so on a slow
  // machine busy on every core; the bound only fails a click that never arrives.
  for (int i = 0; i < 1500 && LBUTTON_DOWNS == 0; ++i) test::pump_messages_for(std::chrono::milliseconds(20));
  EXPECT_EQ(LBUTTON_DOWNS, 1);
  DestroyWindow(below);
}

// A frame over two monitors with the snow paused on one: only the other is drawn and sent;
// the paused one is hidden, and sent whole once the pause ends.
TEST_F(CpuOverlayWindows, AFrameDrawsAndSendsOnlyTheMonitorsThatAreNotPaused) {
  const Rect a{0, 0, 64, 48};
  const Rect b{64, 0, 128, 48};
  overlays_ = make({Monitor{a, a}, Monitor{b, b}});
  ASSERT_EQ(overlays_.size(), 2u);
  DrawList list = new_draw_list();
  // One rectangle spans both monitors, so a bitmap can stay blank only because its monitor was
  // skipped.
  push_fill_rect(list, 0, 0, 128, 48, Color{1, 255, 255, 255});
  // Relies on a new bitmap being all zero: a single other value proves that something was drawn.
  const auto drawn = [](const CpuOverlay& o) {
    const std::span<std::uint32_t> px = o.pixel_span();
    return std::any_of(px.begin(), px.end(), [](std::uint32_t p) { return p != 0; });
  };

  const std::vector<Rect> b_paused{b};
  CpuFrame f = draw_cpu_overlays(overlays_, list, b_paused, nullptr, std::nullopt);
  EXPECT_TRUE(f.presented);
  EXPECT_FALSE(f.failure.has_value());
  EXPECT_TRUE(drawn(overlays_[0]));
  EXPECT_TRUE(overlays_[0].shown);
  EXPECT_TRUE(IsWindowVisible(overlays_[0].window.get()));
  EXPECT_FALSE(drawn(overlays_[1]));
  EXPECT_TRUE(overlays_[1].paused);
  // The overlay stays marked as not shown, the state for which plan_cpu_present sends the whole
  // window.
  EXPECT_FALSE(overlays_[1].shown);
  EXPECT_FALSE(IsWindowVisible(overlays_[1].window.get()));

  f = draw_cpu_overlays(overlays_, list, {}, nullptr, std::nullopt);
  EXPECT_TRUE(f.presented);
  EXPECT_TRUE(drawn(overlays_[1]));
  EXPECT_FALSE(overlays_[1].paused);
  EXPECT_TRUE(overlays_[1].shown);
  EXPECT_TRUE(IsWindowVisible(overlays_[1].window.get()));

  // Now the pause meets a window already on the screen: it must be hidden, and both its shown mark
  // and its pending area cleared, so nothing stale is left for the frame after the pause.
  draw_cpu_overlays(overlays_, list, b_paused, nullptr, std::nullopt);
  EXPECT_FALSE(IsWindowVisible(overlays_[1].window.get()));
  EXPECT_FALSE(overlays_[1].shown);
  EXPECT_FALSE(overlays_[1].pending.has_value());
  EXPECT_TRUE(IsWindowVisible(overlays_[0].window.get()));
  drop_draw_list(list);
}

}  // namespace
}  // namespace korvel
