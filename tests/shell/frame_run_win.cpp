// Runs korvel.exe over the virtual desktop and looks at what the frame step does there: the
// statistics line, the pause on a locked session, and snow lying on the top edges of windows.
#include <windows.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/handles_win.h"
#include "support/desktop_win.h"
#include "support/korvel_app_win.h"
#include "support/scoped_data_dir.h"
#include "support/screenshot_win.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::korvel_exe;
using test::start_korvel;
using test::wait_exit;

std::vector<std::string> log_texts(const std::filesystem::path& path) {
  std::vector<std::string> out;
  std::istringstream in(test::read_all(path));
  std::string line;
  while (std::getline(in, line)) {
    const auto close = line.find("] ");
    out.push_back(close == std::string::npos ? line : line.substr(close + 2));
  }
  return out;
}

std::size_t count_starting(const std::vector<std::string>& lines, std::string_view prefix) {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l.starts_with(prefix) ? 1 : 0;
  return n;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class FrameRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(korvel_exe())) << korvel_exe(); }
  std::filesystem::path log_path() const { return dir_.base() / "Korvel" / "korvel.log"; }
  std::vector<std::string> log() const { return log_texts(log_path()); }
  bool logged(std::string_view prefix) const { return count_starting(log(), prefix) > 0; }
  test::ScopedDataDir dir_;
};

bool any_overlay_visible(DWORD pid) {
  for (HWND w : test::process_windows(pid, L"KorvelOverlay")) {
    if (IsWindowVisible(w)) return true;
  }
  return false;
}

TEST_F(FrameRun, TheFirstFiveSecondsAreLoggedOnce) {
  const UniqueHandle p = start_korvel(L"--cpu --exit-after 7");
  ASSERT_TRUE(p);
  EXPECT_EQ(wait_exit(p, 60000), std::optional<DWORD>(0));
  const std::vector<std::string> lines = log();
  EXPECT_EQ(count_starting(lines, "first 5s: renderer=cpu frames="), 1u);
  EXPECT_EQ(count_starting(lines, "first 5s: "), 1u);
  EXPECT_EQ(count_starting(lines, "snow type: fresh"), 1u);
}

TEST_F(FrameRun, ALockedSessionPausesAndHidesTheOverlaysUntilTheUnlock) {
  const UniqueHandle p = start_korvel(L"--cpu --exit-after 60");
  ASSERT_TRUE(p);
  const DWORD pid = GetProcessId(p.get());
  HWND tray = nullptr;
  ASSERT_TRUE(test::wait_for("Korvel's tray window and a visible overlay", [&] {
    return (tray = test::process_window(pid, L"KorvelTray", L"Korvel")) != nullptr && any_overlay_visible(pid);
  }, 40s));

  // The next frames answer the lock and the unlock: within a second here, a few seconds where
  // a machine busy on every core runs a few frames a second. The waits end as soon as they
  // do; their bound only fails a program that never answers.
  constexpr auto ANSWER = 30s;
  PostMessageW(tray, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
  EXPECT_TRUE(wait_until([&] { return logged("pause: screen locked"); }, ANSWER));
  EXPECT_TRUE(test::wait_for("the overlays to hide", [&] { return !any_overlay_visible(pid); }, ANSWER));

  PostMessageW(tray, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
  EXPECT_TRUE(wait_until([&] { return logged("resume: someone is back"); }, ANSWER));
  EXPECT_TRUE(test::wait_for("an overlay to show again", [&] { return any_overlay_visible(pid); }, ANSWER));

  PostMessageW(tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(wait_exit(p, 20000), std::optional<DWORD>(0));
  const std::vector<std::string> lines = log();
  EXPECT_EQ(count_starting(lines, "pause: screen locked"), 1u);
  EXPECT_EQ(count_starting(lines, "resume: someone is back"), 1u);
}

// Two ordinary titled windows, black inside, owned by a thread of their own that pumps their
// messages until the test ends.
class TestWindows {
 public:
  explicit TestWindows(std::vector<RECT> rects) : rects_(std::move(rects)) {
    thread_ = std::thread([this] { run(); });
    while (!ready_.load()) std::this_thread::sleep_for(10ms);
  }
  ~TestWindows() {
    PostThreadMessageW(thread_id_.load(), WM_QUIT, 0, 0);
    thread_.join();
  }
  const std::vector<HWND>& windows() const { return windows_; }

 private:
  void run() {
    thread_id_ = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"KorvelTestDesktopWindow";
    RegisterClassW(&wc);
    for (const RECT& r : rects_) {
      // Topmost, so that windows of tests running beside this one stay behind them.
      HWND w = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Snow test window", WS_POPUP | WS_VISIBLE, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
      windows_.push_back(w);
    }
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ready_ = true;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    for (HWND w : windows_) DestroyWindow(w);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
  }

  std::vector<RECT> rects_;
  std::vector<HWND> windows_;
  std::thread thread_;
  std::atomic<DWORD> thread_id_{0};
  std::atomic<bool> ready_{false};
};

// The screen as 32-bit pixels, rows top-down.
using test::Screenshot;
using test::take_screenshot;

bool near_white(std::uint32_t p) {
  const std::uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
  return r >= 190 && g >= 190 && b >= 190;
}

// Pixels in the band of rows just above the window's top edge, over its width less the rounded
// ends of the pile, that are near-white now and were not before.
std::size_t snow_above(const Screenshot& before, const Screenshot& now, const RECT& r) {
  std::size_t n = 0;
  for (std::int32_t y = std::max<std::int32_t>(r.top - 10, 0); y < r.top; ++y) {
    for (std::int32_t x = r.left + 30; x < r.right - 30; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(now.width) + static_cast<std::size_t>(x);
      n += near_white(now.px[i]) && !near_white(before.px[i]) ? 1 : 0;
    }
  }
  return n;
}

TEST_F(FrameRun, SnowSettlesOnTheTopEdgesOfWindows) {
  const std::vector<RECT> rects{{200, 400, 800, 900}, {1000, 300, 1700, 800}};
  TestWindows windows(rects);
  const Screenshot before = take_screenshot();

  const UniqueHandle p = start_korvel(L"--cpu --intensity 3.2 --exit-after 360");
  ASSERT_TRUE(p);
  std::vector<std::size_t> found(rects.size(), 0);
  bool settled = false;
  // The piles grow per frame (a frame advances the snow by at most 50 ms), and a machine busy
  // on every core runs a few frames a second: 144 and 228 of the 540 pixels after 60 s were
  // seen. The bound leaves room for that; a settled run ends the wait at once.
  const auto until = std::chrono::steady_clock::now() + 300s;
  while (!settled && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1s);
    const Screenshot shot = take_screenshot();
    settled = true;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      found[i] = snow_above(before, shot, rects[i]);
      // A pile all along the edge, not a few flakes passing by.
      settled = settled && found[i] >= static_cast<std::size_t>(rects[i].right - rects[i].left - 60);
    }
  }
  EXPECT_TRUE(settled) << found[0] << " and " << found[1] << " new near-white pixels above the windows";
  PostMessageW(test::process_window(GetProcessId(p.get()), L"KorvelTray", L"Korvel"), WM_CLOSE, 0, 0);
  EXPECT_EQ(wait_exit(p, 20000), std::optional<DWORD>(0));
  EXPECT_EQ(count_starting(log(), "pause: "), 0u);
}

// A number after `key` in a log line ("fps=" gives 10.1), none when the key is missing.
std::optional<double> number_after(const std::string& line, std::string_view key) {
  const auto at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(line.c_str() + at + key.size(), nullptr);
}

// With the snow off and nothing moving the frames rest: no scan, no step, nothing drawn, ten
// frames a second instead of thirty. A window shown meanwhile still reaches the World, since
// its showing brings running frames back: the statistics count its pile.
TEST_F(FrameRun, WithTheSnowOffTheFramesRestYetAWindowShownMeanwhileGetsItsPile) {
  std::filesystem::create_directories(dir_.base() / "Korvel");
  { std::ofstream(dir_.base() / "Korvel" / "settings.txt") << "snowing=0\n"; }
  const UniqueHandle p = start_korvel(L"--cpu --exit-after 70");
  ASSERT_TRUE(p);
  const DWORD pid = GetProcessId(p.get());
  ASSERT_TRUE(test::wait_for("Korvel's tray window", [&] {
    return test::process_window(pid, L"KorvelTray", L"Korvel") != nullptr;
  }, 40s));
  // Shown well inside the first statistics window, which ends 60 s after start-up.
  std::this_thread::sleep_for(15s);
  TestWindows windows({{300, 400, 900, 800}});
  EXPECT_EQ(wait_exit(p, 120000), std::optional<DWORD>(0));
  const std::vector<std::string> lines = log();
  const auto stats = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("stats: "); });
  ASSERT_NE(stats, lines.end());
  std::cout << *stats << "\n";
  // Resting frames come at most ten a second, running ones thirty: a few running frames around
  // the changes leave the rate near ten, however busy the machine is.
  const std::optional<double> fps = number_after(*stats, " fps=");
  ASSERT_TRUE(fps);
  EXPECT_LT(*fps, 15.0) << *stats;
  EXPECT_GE(number_after(*stats, " windows=").value_or(0), 1.0) << *stats;
}

}  // namespace
}  // namespace korvel
