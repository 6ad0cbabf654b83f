// The intro's windows, alphas and skips under Wine, with the timer, the clock and the keys in the
// test's hands: each intro_tick call is one tick at the clock the test set.
#include <windows.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/desktop_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/intro.h"
#include "ui/intro_win.h"

namespace korvel {
namespace {

using std::chrono::milliseconds;

// The fake system and its state: one test at a time on this thread.
struct Fake final : IntroSystem {
  std::chrono::steady_clock::time_point clock{std::chrono::hours(2)};
  KeyStates keys{};
  bool timer_fails = false;
  int timers = 0;
  std::vector<std::uint8_t> played;  // the head of the sound handed to the player

  UINT_PTR set_timer(UINT ms, TIMERPROC) override {
    EXPECT_EQ(ms, 15u);
    if (timer_fails) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return 0;
    }
    ++timers;
    return 0x7001;  // not a real timer: the test ticks by hand
  }
  bool play_sound(const void* wav) override {
    const auto* b = static_cast<const std::uint8_t*>(wav);
    played.assign(b, b + 44);
    return true;
  }
  bool key_down(int code) override { return keys[code]; }
  std::chrono::steady_clock::time_point now() override { return clock; }
};
Fake FAKE;

IntroSystem& fake_system() { return FAKE; }

std::vector<HWND> dim_windows() { return test::process_windows(GetCurrentProcessId(), L"KorvelDim"); }

BYTE alpha_of(HWND w) {
  BYTE alpha = 0;
  DWORD flags = 0;
  return GetLayeredWindowAttributes(w, nullptr, &alpha, &flags) ? alpha : 0;
}

void tick_at(double seconds, std::chrono::steady_clock::time_point started) {
  FAKE.clock = started + std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9));
  intro_tick(nullptr, WM_TIMER, 0x7001, 0);
}

int monitor_count() { return GetSystemMetrics(SM_CMONITORS); }

class IntroWin : public ::testing::Test {
 protected:
  void SetUp() override {
    FAKE = Fake{};
    std::vector<std::uint8_t>().swap(FAKE.played);
  }
  void TearDown() override { end_intro("test over"); }
  test::ScopedDataDir dir_;
};

// A stand-in for the wizard as the intro sees it: layered, topmost, fully transparent.
HWND fake_wizard() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IntroTestWizard";
  RegisterClassW(&wc);
  const HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST, L"IntroTestWizard", L"wizard",
                                 WS_CAPTION | WS_SYSMENU, 100, 100, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  SetLayeredWindowAttributes(w, 0, 0, LWA_ALPHA);
  ShowWindow(w, SW_SHOWNOACTIVATE);
  return w;
}

TEST_F(IntroWin, DimsEveryMonitorFadesTheWizardInAndEndsAtSixPointNine) {
  const auto started = FAKE.clock;
  const HWND overlay = fake_wizard();
  EXPECT_FALSE(play_intro(true, std::span<const HWND>(&overlay, 1), fake_system()));
  ASSERT_TRUE(intro_running());
  EXPECT_EQ(intro_overlays(), std::vector<HWND>{overlay});
  EXPECT_EQ(FAKE.timers, 1);
  // The sound resource is the whole RIFF file.
  ASSERT_EQ(FAKE.played.size(), 44u);
  EXPECT_EQ(std::memcmp(FAKE.played.data(), "RIFF", 4), 0);

  const std::vector<HWND> dims = dim_windows();
  ASSERT_EQ(static_cast<int>(dims.size()), monitor_count());
  for (HWND d : dims) {
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_EQ(GetWindowLongPtrW(d, GWL_EXSTYLE) & (WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_EQ(alpha_of(d), 0);
  }
  std::vector<std::string> log = test::log_texts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), intro_start_line(false, true, dims.size()));

  const HWND wizard = fake_wizard();
  intro_register_wizard(wizard);
  // The frame's desktop scan leaves out the dimming and the wizard until it shows.
  std::vector<HWND> hidden = dims;
  hidden.push_back(wizard);
  EXPECT_EQ(intro_scan_exclusions(), hidden);

  struct Step {
    double t;
    int dim;
    int wizard;
  } steps[] = {{0.3, 45, 0}, {0.6, 89, 0}, {3.0, 89, 0}, {3.5, 89, 128}, {4.0, 89, 255}, {6.4, 45, 255}, {6.8, 0, 255}};
  for (const Step& s : steps) {
    tick_at(s.t, started);
    for (HWND d : dims) EXPECT_EQ(alpha_of(d), s.dim) << s.t;
    EXPECT_EQ(alpha_of(wizard), s.wizard) << s.t;
  }
  EXPECT_EQ(intro_scan_exclusions(), dims);
  tick_at(6.89, started);
  EXPECT_TRUE(intro_running());
  tick_at(6.9, started);
  EXPECT_FALSE(intro_running());
  EXPECT_EQ(test::log_texts().back(), "intro: done");
  for (HWND d : dims) EXPECT_FALSE(IsWindow(d));
  // The wizard stays, opaque and out of the topmost band.
  EXPECT_TRUE(IsWindowVisible(wizard));
  EXPECT_EQ(GetWindowLongPtrW(wizard, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TOPMOST), 0);
  DestroyWindow(wizard);
  DestroyWindow(overlay);
  EXPECT_TRUE(intro_scan_exclusions().empty());
}

TEST_F(IntroWin, EscapeSkipsButAKeyHeldFromTheStartDoesNot) {
  FAKE.keys[VK_RETURN] = true;
  const auto started = FAKE.clock;
  play_intro(false, {}, fake_system());
  EXPECT_TRUE(FAKE.played.empty());
  EXPECT_EQ(test::log_texts().back(), intro_start_line(false, false, dim_windows().size()));
  FAKE.keys[VK_SHIFT] = FAKE.keys[VK_LWIN] = true;
  tick_at(0.1, started);
  tick_at(0.2, started);
  EXPECT_TRUE(intro_running());
  FAKE.keys[VK_ESCAPE] = true;
  tick_at(0.3, started);
  EXPECT_FALSE(intro_running());
  const std::vector<std::string> log = test::log_texts();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "intro: key or button 0x1b");
  EXPECT_EQ(log.back(), "intro: skipped");
  EXPECT_TRUE(dim_windows().empty());
}

// The main loop shows the intro every message it takes: a key or button pressed and let go
// again before the next tick found it down still skips, a held key's repeats do not.
TEST_F(IntroWin, AKeyOrButtonPressedBetweenTwoTicksSkips) {
  struct Case {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    std::optional<int> skip;
  } cases[] = {
      {WM_KEYDOWN, VK_ESCAPE, 1, 0x1b},
      {WM_SYSKEYDOWN, VK_F10, 1, 0x79},
      {WM_KEYDOWN, VK_RETURN, 1 | (1 << 30), std::nullopt},  // a repeat of a key held down
      {WM_SYSKEYDOWN, VK_MENU, 1, std::nullopt},               // Alt never skips
      {WM_LBUTTONDOWN, MK_LBUTTON, 0, 0x01},
      {WM_NCRBUTTONDOWN, HTCAPTION, 0, 0x02},
      {WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), 0, 0x06},
      {WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("message {:#x} {:#x}", c.message, c.wparam));
    FAKE = Fake{};
    const auto started = FAKE.clock;
    play_intro(false, {}, fake_system());
    tick_at(0.1, started);
    MSG down{GetDesktopWindow(), c.message, c.wparam, c.lparam, 0, {}};
    intro_note_input(down);
    MSG up{GetDesktopWindow(), WM_KEYUP, c.wparam, static_cast<LPARAM>(0xC0000001), 0, {}};
    intro_note_input(up);
    tick_at(0.2, started);  // every key is up again
    EXPECT_EQ(intro_running(), !c.skip.has_value());
    if (c.skip) {
      const std::vector<std::string> log = test::log_texts();
      ASSERT_GE(log.size(), 2u);
      EXPECT_EQ(log[log.size() - 2], intro_key_line(*c.skip));
      EXPECT_EQ(log.back(), "intro: skipped");
    }
    end_intro("test over");
  }
  // Without an intro the messages are nothing to it.
  MSG key{GetDesktopWindow(), WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
  intro_note_input(key);
  EXPECT_FALSE(intro_running());
}

TEST_F(IntroWin, AClickOnTheDimmingSkipsOnce) {
  play_intro(false, {}, fake_system());
  const std::vector<HWND> dims = dim_windows();
  ASSERT_FALSE(dims.empty());
  EXPECT_EQ(SendMessageW(dims[0], WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  EXPECT_EQ(SendMessageW(dims[0], WM_RBUTTONDOWN, 0, 0), 0);
  EXPECT_FALSE(intro_running());
  EXPECT_EQ(test::log_texts().back(), "intro: skipped (click)");
  const std::size_t lines = test::log_texts().size();
  end_intro("skipped");  // no intro runs: nothing is logged
  EXPECT_EQ(test::log_texts().size(), lines);
}

TEST_F(IntroWin, AFailedTimerEndsTheIntroAtOnceSoTheWizardOpensOpaque) {
  FAKE.timer_fails = true;
  EXPECT_TRUE(play_intro(false, {}, fake_system()));
  EXPECT_FALSE(intro_running());
  EXPECT_TRUE(dim_windows().empty());
  const std::vector<std::string> log = test::log_texts();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], intro_start_line(false, false, monitor_count()));
  EXPECT_EQ(log[log.size() - 2], "intro: SetTimer failed: 1816");
  EXPECT_EQ(log.back(), "intro: done");
  // A wizard opened faded all the same is made opaque and ordinary, not left invisible.
  const HWND wizard = fake_wizard();
  intro_take_wizard(wizard);
  EXPECT_EQ(GetWindowLongPtrW(wizard, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TOPMOST), 0);
  DestroyWindow(wizard);
}

TEST_F(IntroWin, WithAnimationsOffNoDimmingAndTheEndAtSixSeconds) {
  BOOL was = TRUE;
  SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &was, 0);
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<void*>(FALSE), 0));
  const auto started = FAKE.clock;
  const HWND wizard = fake_wizard();
  EXPECT_TRUE(play_intro(true, {}, fake_system()));
  intro_register_wizard(wizard);
  EXPECT_TRUE(dim_windows().empty());
  EXPECT_EQ(test::log_texts().back(), intro_start_line(true, true, 0));
  tick_at(3.5, started);
  EXPECT_EQ(alpha_of(wizard), 0);  // untouched: a reduced-motion wizard is opened opaque
  tick_at(5.99, started);
  EXPECT_TRUE(intro_running());
  tick_at(6.0, started);
  EXPECT_FALSE(intro_running());
  EXPECT_EQ(test::log_texts().back(), "intro: done");
  SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<void*>(static_cast<INT_PTR>(was)), 0);
  DestroyWindow(wizard);
}

}  // namespace
}  // namespace korvel
