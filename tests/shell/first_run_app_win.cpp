// korvel.exe's first start on a fresh data folder: the intro and the hand-over to the wizard,
// the skip by a key, and the later starts that show no intro.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/handles_win.h"
#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

using test::count_starting;
using test::LogLine;
using test::read_log;

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())); }

  std::filesystem::path log_path() const { return dir_.base() / "Korvel" / "korvel.log"; }

  const LogLine* find(const std::vector<LogLine>& log, std::string_view prefix) const {
    const auto it = std::find_if(log.begin(), log.end(), [&](const LogLine& l) { return l.text.starts_with(prefix); });
    return it == log.end() ? nullptr : &*it;
  }

  bool wait_for_line(std::string_view prefix, std::chrono::seconds bound) const {
    return test::wait_until([&] { return count_starting(read_log(log_path()), prefix) > 0; }, bound);
  }

  // Starts korvel.exe, which the test ends should it still run at the end; an empty handle
  // when it could not be started.
  const UniqueHandle& run_korvel(const std::wstring& args) {
    started_.push_back(test::start_korvel(args));
    guards_.emplace_back(started_.back().get());  // in place: a copy would end it at once
    return started_.back();
  }

  // Ends the program through its tray window, as the tray menu's Quit does. A busy machine's
  // Korvel may log its start before its tray window exists.
  void quit(const UniqueHandle& app) const {
    const DWORD pid = GetProcessId(app.get());
    HWND tray = nullptr;
    ASSERT_TRUE(test::wait_for("the tray window", [&] {
      tray = test::process_window(pid, L"KorvelTray", L"Korvel");
      return tray != nullptr;
    }, std::chrono::seconds(20)));
    PostMessageW(tray, WM_CLOSE, 0, 0);
    EXPECT_EQ(test::wait_exit(app, 30000), std::optional<DWORD>(0));
  }

  test::ScopedDataDir dir_;
  std::deque<UniqueHandle> started_;
  std::deque<test::EndIfRunning> guards_;
};

// Whether a tick of the intro has run: each tick dims the screens a step further, and the
// first one starts from the keys as the start read them.
bool intro_ticked(DWORD pid) {
  for (const HWND dim : test::process_windows(pid, L"KorvelDim")) {
    BYTE alpha = 0;
    if (GetLayeredWindowAttributes(dim, nullptr, &alpha, nullptr) && alpha > 0) return true;
  }
  return false;
}

TEST_F(FirstRun, TheFirstStartPlaysTheIntroAndLaterStartsDoNot) {
  {
    const UniqueHandle& app = run_korvel(L"--cpu");
    ASSERT_TRUE(app);
    ASSERT_TRUE(wait_for_line("intro: done", std::chrono::seconds(60)));
    // The setting was written before the intro showed.
    EXPECT_EQ(settings_get("intro"), "1");
    EXPECT_EQ(settings_get("welcomed"), std::nullopt);
    // The wizard stays after the intro, opaque and ordinary; closing it ends the welcome.
    const HWND wizard = test::process_window(GetProcessId(app.get()), L"KorvelWizard");
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(IsWindowVisible(wizard));
    EXPECT_EQ(GetWindowLongPtrW(wizard, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TOPMOST), 0);
    PostMessageW(wizard, WM_CLOSE, 0, 0);
    ASSERT_TRUE(wait_for_line("wizard: closed, welcomed=1", std::chrono::seconds(30)));
    EXPECT_EQ(settings_get("welcomed"), "1");
    quit(app);
  }
  std::vector<LogLine> log = read_log(log_path());
  const LogLine* start = find(log, "intro: start ");
  const LogLine* opened = find(log, "wizard: opened at step 1 of ");
  const LogLine* done = find(log, "intro: done");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(opened->text, "wizard: opened at step 1 of 5");
  EXPECT_LT(start, opened);
  EXPECT_LT(opened, done);
  EXPECT_EQ(start->text, "intro: start reduce_motion=false sound=true dims=" +
                             std::to_string(GetSystemMetrics(SM_CMONITORS)));
  // 6.9 s in whole seconds of the log's clock, and 2 s more: without a window manager Wine
  // waits that long for each full-screen window it unmaps, and the line follows the dimming
  // windows' end. The intro keeps to the clock, so a slow machine busy on every core adds only
  // its late last frame and the windows' teardown, about a second (10 s with the rounding);
  // the bound leaves room for three times that, below an intro played twice (16 s).
  EXPECT_GE(done->time - start->time, 6);
  EXPECT_LE(done->time - start->time, 13) << test::read_all(log_path());
  EXPECT_LT(start, done);
  EXPECT_EQ(count_starting(log, "intro: "), 2u);

  const std::size_t before = log.size();
  {
    const UniqueHandle& app = run_korvel(L"--cpu");
    ASSERT_TRUE(app);
    ASSERT_TRUE(wait_for_line("windows build ", std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    quit(app);
  }
  log = read_log(log_path());
  const std::vector<LogLine> second(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  EXPECT_EQ(count_starting(second, "intro: "), 0u);
  EXPECT_EQ(count_starting(second, "wizard: "), 0u);
}

TEST_F(FirstRun, EscapeSkipsTheIntro) {
  const UniqueHandle& app = run_korvel(L"--cpu");
  ASSERT_TRUE(app);
  ASSERT_TRUE(wait_for_line("intro: start ", std::chrono::seconds(60)));
  // The intro skips on a key that a tick finds down and the tick before found up: the press
  // comes after a tick, and is held until the intro has logged it (a busy Korvel polls less
  // often than its 15 ms). A press that Wine's key state did not pass on in time is let go and
  // given again while the intro still runs: as long as it runs, not a fixed number of times that
  // a slow machine busy on every core could spend before the intro's end.
  const DWORD pid = GetProcessId(app.get());
  ASSERT_TRUE(test::wait_for("the intro's first tick", [&] { return intro_ticked(pid); }, std::chrono::seconds(30)));
  bool seen = false;
  for (int tries = 0; tries < 20 && !seen && count_starting(read_log(log_path()), "intro: done") == 0; ++tries) {
    test::send_key_state(VK_ESCAPE, true);
    seen = wait_for_line("intro: key or button ", std::chrono::seconds(2));
    test::send_key_state(VK_ESCAPE, false);
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(seen) << test::read_all(log_path());
  ASSERT_TRUE(wait_for_line("intro: skipped", std::chrono::seconds(30)));
  const std::vector<LogLine> log = read_log(log_path());
  const auto skip = std::find_if(log.begin(), log.end(), [](const LogLine& l) { return l.text == "intro: skipped"; });
  ASSERT_NE(skip, log.begin());
  EXPECT_EQ((skip - 1)->text, "intro: key or button 0x1b");
  EXPECT_EQ(count_starting(log, "intro: done"), 0u);
  EXPECT_TRUE(test::process_windows(GetProcessId(app.get()), L"KorvelDim").empty());
  // Closed after the intro: only the wizard's own line.
  const HWND wizard = test::process_window(GetProcessId(app.get()), L"KorvelWizard");
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(wizard, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  PostMessageW(wizard, WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_for_line("wizard: closed, welcomed=1", std::chrono::seconds(30)));
  EXPECT_EQ(count_starting(read_log(log_path()), "intro: wizard closed"), 0u);
  quit(app);
}

// A key tapped and let go at once still skips the intro, also when no tick found it down: the
// press comes to Korvel's window as a message, which the main loop shows the intro. The tap is
// given while the intro has time left, which the screens still fully dimmed say (the dimming
// lifts from 6 s on); should a slow machine busy on every core have let the intro run out
// before the tap, the first start is tried again.
TEST_F(FirstRun, AShortTapSkipsTheIntro) {
  constexpr BYTE FULL_DIM = 89;
  const auto fully_dimmed = [](DWORD pid) {
    for (const HWND dim : test::process_windows(pid, L"KorvelDim")) {
      BYTE alpha = 0;
      if (GetLayeredWindowAttributes(dim, nullptr, &alpha, nullptr) && alpha == FULL_DIM) return true;
    }
    return false;
  };
  std::vector<LogLine> attempt;
  ASSERT_TRUE(test::wait_for("a tap given while the intro ran", [&] {
    std::filesystem::remove(dir_.base() / "Korvel" / "settings.txt");
    const std::size_t before = read_log(log_path()).size();
    const UniqueHandle& app = run_korvel(L"--cpu");
    EXPECT_TRUE(app);
    if (!app) return true;
    const DWORD pid = GetProcessId(app.get());
    EXPECT_TRUE(test::wait_for("the screens fully dimmed (or the intro over) with Korvel in front", [&] {
      return (fully_dimmed(pid) || test::process_windows(pid, L"KorvelDim").empty()) &&
             test::window_process(GetForegroundWindow()) == pid;
    }, std::chrono::seconds(30)));
    test::send_key(VK_ESCAPE);  // down and up in one batch: no tick comes between them
    const bool in_time = fully_dimmed(pid);
    EXPECT_TRUE(wait_for_line("intro: skipped", std::chrono::seconds(30)) ||
                wait_for_line("intro: done", std::chrono::seconds(1)));
    const std::vector<LogLine> log = read_log(log_path());
    attempt.assign(log.begin() + static_cast<std::ptrdiff_t>(std::min(before, log.size())), log.end());
    quit(app);
    return in_time || count_starting(attempt, "intro: skipped") > 0;
  }, std::chrono::minutes(10)));
  EXPECT_EQ(count_starting(attempt, "intro: done"), 0u) << test::read_all(log_path());
  const auto skip = std::find_if(attempt.begin(), attempt.end(), [](const LogLine& l) { return l.text == "intro: skipped"; });
  ASSERT_NE(skip, attempt.end()) << test::read_all(log_path());
  ASSERT_NE(skip, attempt.begin());
  EXPECT_EQ((skip - 1)->text, "intro: key or button 0x1b");
}

TEST_F(FirstRun, TheMutedIntroPreviewEndsWhenItsWizardCloses) {
  const UniqueHandle& app = run_korvel(L"--show=intro --mute");
  ASSERT_TRUE(app);
  ASSERT_TRUE(wait_for_line("wizard: opened at step 1 of 5 (preview)", std::chrono::seconds(60)));
  const HWND wizard = test::process_window(GetProcessId(app.get()), L"KorvelWizard");
  ASSERT_NE(wizard, nullptr);
  // Still fading in: closing it ends the intro before the wizard goes.
  EXPECT_NE(GetWindowLongPtrW(wizard, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  PostMessageW(wizard, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app, 30000), std::optional<DWORD>(0));
  const std::vector<LogLine> log = read_log(log_path());
  std::vector<std::string> texts;
  for (const LogLine& l : log) texts.push_back(l.text);
  const std::vector<std::string> want = {
      "intro: start reduce_motion=false sound=false dims=" + std::to_string(GetSystemMetrics(SM_CMONITORS)),
      "wizard: opened at step 1 of 5 (preview)", "intro: wizard closed"};
  EXPECT_EQ(texts, want);
  // A preview changes nothing.
  EXPECT_EQ(settings_get("welcomed"), std::nullopt);
  EXPECT_EQ(settings_get("intro"), std::nullopt);
}

TEST_F(FirstRun, TheWizardPreviewOpensAtItsStepAndAnUnknownValueShowsNothing) {
  {
    const UniqueHandle& app = run_korvel(L"--show=Intro");
    ASSERT_TRUE(app);
    EXPECT_EQ(test::wait_exit(app, 30000), std::optional<DWORD>(0));
    const std::vector<LogLine> log = read_log(log_path());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "show: unknown Intro");
  }
  const UniqueHandle& app = run_korvel(L"--show=wizard:3");
  ASSERT_TRUE(app);
  ASSERT_TRUE(wait_for_line("wizard: opened at step 3 of 5 (preview)", std::chrono::seconds(60)));
  const HWND wizard = test::process_window(GetProcessId(app.get()), L"KorvelWizard");
  ASSERT_NE(wizard, nullptr);
  PostMessageW(wizard, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app, 30000), std::optional<DWORD>(0));
  const std::vector<LogLine> log = read_log(log_path());
  EXPECT_EQ(count_starting(log, "intro: "), 0u);
  EXPECT_EQ(count_starting(log, "wizard: closed"), 0u);
}

}  // namespace
}  // namespace korvel
