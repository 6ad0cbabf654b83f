// korvel.exe ended as a user ends it: Quit from the tray menu, and the restart for a new
// language from the settings window, timed against what the screen shows and Korvel's own log
// lines. Under Wine without a window manager, destroying a window that covers the screen (the
// overlay) or hiding one with a caption (the tray's own window, a dialog) first waits 2 s for a
// window manager to have mapped it. Those waits take the same time on any machine, while a
// busy one does its work slower; so the checks set what the program does against those waits
// and its own measure of the shutdown, not against a clock: one wait, not two of them in a row
// (which Quit took, about 4 s, and the restart after them, about 8 s), and the snow gone before
// the wait instead of after it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "support/desktop_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/picture_dir.h"
#include "support/scoped_data_dir.h"
#include "support/screenshot_win.h"
#include "ui/settings_controls.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr auto BOUND = std::chrono::seconds(30);

std::size_t start_lines() { return test::count_starting(test::read_log(data_dir() / "korvel.log"), "start v"); }

long long ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// How long the shutdown took by the program's own clock, from its line before "quit":
// "shut down in {} ms: last frame {} ms; ...". Nothing when there is no such line.
std::optional<long long> shutdown_ms() {
  for (const std::string& line : test::log_texts()) {
    long long total = 0;
    if (std::sscanf(line.c_str(), "shut down in %lld ms:", &total) == 1) return total;
  }
  return std::nullopt;
}

// Wine's wait for a window manager, 2 s on any machine. The shutdown takes one, and its own
// work: under 100 ms here, 400 on a machine busy on every core. Two waits in a row (the fault)
// take 4 s before any work, so the bound is less than that, whatever the machine's speed.
constexpr long long WM_WAIT_MS = 2000;

// The lowest quarter of the screen, away from the Wine tray's own window at the top: where a
// blizzard's flakes fall and the ground's snow lies. Only those rows are read, so that looks
// come many times a second also from an X server that a busy machine serves slowly.
std::uint64_t lower_quarter_hash() {
  const std::int32_t height = GetSystemMetrics(SM_CYSCREEN);
  test::Screenshot s = test::take_screenshot_rows(height - height / 4, height);
  for (std::uint32_t& p : s.px) p &= 0xFFFFFFu;  // the colour only
  return test::fnv1a(s.px);
}

// Waits until the screen's lowest quarter changes between two looks: snow is falling there.
::testing::AssertionResult snow_falls() {
  return test::wait_for("falling snow on the screen", [] {
    const std::uint64_t before = lower_quarter_hash();
    Sleep(300);
    return lower_quarter_hash() != before;
  }, BOUND);
}

// Every Korvel tray window of a process other than `not_pid`, for the instance a restart started.
DWORD other_instance(DWORD not_pid) {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"KorvelTray", nullptr); w != nullptr;
       w = FindWindowExW(nullptr, w, L"KorvelTray", nullptr)) {
    if (const DWORD pid = test::window_process(w); pid != 0 && pid != not_pid) return pid;
  }
  return 0;
}

// Ends the instance a restart started when the test ends, so that the next test can take the
// single-instance mutex.
struct EndRestarted {
  DWORD old_pid;
  ~EndRestarted() {
    const DWORD pid = other_instance(old_pid);
    if (pid == 0) return;
    const UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
    PostMessageW(test::process_window(pid, L"KorvelTray"), WM_CLOSE, 0, 0);
    if (process && WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0) TerminateProcess(process.get(), 1);
  }
};

TEST(Quit, FromTheTrayMenuTheSnowGoesAtOnceAndTheProgramSoonAfter) {
  test::ScopedDataDir dir;
  test::TrayApp app;
  ASSERT_TRUE(test::start_with_tray(app, L"--cpu --intensity 3.2 --exit-after 120", BOUND));
  ASSERT_TRUE(test::wait_for("the end of start-up", [] { return test::logged("windows build "); }, BOUND));
  ASSERT_TRUE(snow_falls());

  ASSERT_TRUE(test::choose_from_tray_menu(app, {VK_UP, VK_RETURN}, BOUND));  // Quit Korvel
  const Clock::time_point chosen = Clock::now();
  // What the screen showed when, until the program ended.
  std::vector<std::pair<Clock::time_point, std::uint64_t>> looks;
  std::optional<Clock::time_point> quit;
  while (WaitForSingleObject(app.process.get(), 0) == WAIT_TIMEOUT && Clock::now() - chosen < BOUND) {
    // Stamped before the screen is read: a look that shows snow proves it was there at its stamp.
    const Clock::time_point at = Clock::now();
    looks.emplace_back(at, lower_quarter_hash());
    if (!quit && test::has_log_line("quit")) quit = Clock::now();
  }
  ASSERT_EQ(test::wait_exit(app.process, 1000), std::optional<DWORD>(0));
  if (!quit && test::has_log_line("quit")) quit = Clock::now();
  // The screen without Korvel, and the last look that still showed snow.
  const std::uint64_t bare = lower_quarter_hash();
  const auto last_snow = std::find_if(looks.rbegin(), looks.rend(), [&](const auto& l) { return l.second != bare; });
  const Clock::time_point snow_seen = last_snow == looks.rend() ? chosen : last_snow->first;
  ASSERT_TRUE(quit.has_value()) << test::log_all();
  // The snow goes at the start of the last frame, before the overlay's teardown and its 2 s
  // wait, so the last look that saw it was more than 2 s before "quit" on any machine: a busy
  // one only looks less often. Left on the overlay, the snow went with the window, a moment
  // before "quit", where a look still saw it (looks come tens of milliseconds apart here, some
  // hundreds on a busy machine).
  long long widest = 0;
  for (std::size_t i = 1; i < looks.size(); ++i) widest = std::max(widest, ms_between(looks[i - 1].first, looks[i].first));
  EXPECT_GE(ms_between(snow_seen, *quit), 1000)
      << "the snow was last seen " << ms_between(chosen, snow_seen) << " ms after the choice and "
      << ms_between(snow_seen, *quit) << " ms before \"quit\" (" << looks.size()
      << " looks at the screen, at most " << widest << " ms apart)";
  const std::optional<long long> shutdown = shutdown_ms();
  ASSERT_TRUE(shutdown.has_value()) << test::log_all();
  EXPECT_LT(*shutdown, 2 * WM_WAIT_MS) << test::log_all();
  // The log says where the time went, and every thread ended within the bound.
  const std::vector<std::string> lines = test::log_texts();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "quit");
  const std::string& shut = lines[lines.size() - 2];
  EXPECT_TRUE(shut.starts_with("shut down in ")) << shut;
  for (const char* thread : {"weather", "update", "sharing", "wallpaper", "mouse hook", "tray icon"}) {
    EXPECT_NE(shut.find(fmt::format("{} ", thread)), std::string::npos) << thread << ": " << shut;
  }
  EXPECT_EQ(shut.find("still running"), std::string::npos) << shut;
  EXPECT_EQ(test::process_windows(app.pid).size(), 0u);
}

// The language question answered with Restart: the old instance goes and the new one starts as
// soon as the old one has let the single-instance mutex go.
TEST(Quit, TheRestartForANewLanguageStartsTheNewInstanceSoon) {
  test::ScopedDataDir dir;
  test::write_all(dir.base() / "Korvel" / "settings.txt", "lang=en\nwelcomed=1\nintro=1\n");
  test::TrayApp app;
  ASSERT_TRUE(test::start_with_tray(app, L"--cpu --exit-after 120", BOUND));
  const EndRestarted end_restarted{app.pid};
  ASSERT_TRUE(test::wait_for("the end of start-up", [] { return test::logged("windows build "); }, BOUND));
  ASSERT_TRUE(test::choose_from_tray_menu(app, {VK_UP, VK_UP, VK_RETURN}, BOUND));  // Settings…
  HWND settings = nullptr;
  ASSERT_TRUE(test::wait_for("the settings window", [&] {
    settings = test::process_window(app.pid, L"KorvelSettings");
    return settings != nullptr && IsWindowVisible(settings);
  }, BOUND));

  // Français, as a pick from the list sends it. The window's refresh puts the stored choice
  // back about once a second, so a pick that a refresh overtook is made again.
  const HWND list = GetDlgItem(settings, id_of(SettingsControl::Language));
  ASSERT_NE(list, nullptr);
  for (int tries = 0; tries < 5 && !test::logged("settings: language=fr"); ++tries) {
    SendMessageW(list, CB_SETCURSEL, 3, 0);
    SendNotifyMessageW(settings, WM_COMMAND, MAKEWPARAM(id_of(SettingsControl::Language), CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(list));
    test::wait_for("the language's line", [] { return test::logged("settings: language="); }, 5s);
  }
  ASSERT_TRUE(test::logged("settings: language=fr")) << test::log_all();
  HWND question = nullptr;
  ASSERT_TRUE(test::wait_for("the restart question", [&] {
    question = test::process_window(app.pid, L"#32770");
    return question != nullptr && IsWindowVisible(question);
  }, BOUND));
  PostMessageW(question, TDM_CLICK_BUTTON, 1000, 0);  // Restart

  ASSERT_TRUE(test::wait_for("the restart request", [] { return test::logged("settings: restarting for the language"); },
                             BOUND));
  const Clock::time_point asked = Clock::now();
  ASSERT_TRUE(test::wait_for("the old instance's end", [] { return test::has_log_line("quit"); }, BOUND)) << test::log_all();
  const Clock::time_point quit = Clock::now();
  ASSERT_TRUE(test::wait_for("the new instance's start line", [] { return start_lines() == 2; }, BOUND)) << test::log_all();
  EXPECT_EQ(test::wait_exit(app.process, 30000), std::optional<DWORD>(0));
  // The old instance's shutdown takes one wait, and nothing waits between the answer and the
  // shutdown: the dialog's and the settings window's ends take a few hundred milliseconds on a
  // slow busy machine (looking at the log adds a few tens), a hidden window's wait 2 s.
  const std::optional<long long> shutdown = shutdown_ms();
  ASSERT_TRUE(shutdown.has_value()) << test::log_all();
  EXPECT_LT(*shutdown, 2 * WM_WAIT_MS) << test::log_all();
  EXPECT_LE(ms_between(asked, quit) - *shutdown, 1000)
      << ms_between(asked, quit) << " ms from the answer to \"quit\", of which the shutdown took " << *shutdown << " ms\n"
      << test::log_all();

  // The old instance logged its end and the restart before the new one started.
  const std::vector<std::string> lines = test::log_texts();
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("start v")) starts.push_back(i);
  }
  ASSERT_EQ(starts.size(), 2u) << test::log_all();
  const auto at = [&](std::string_view text) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), text) - lines.begin());
  };
  EXPECT_LT(at("quit"), at("settings: restarted for the language")) << test::log_all();
  EXPECT_LT(at("settings: restarted for the language"), starts[1]) << test::log_all();
  ASSERT_TRUE(test::wait_for("the new instance's tray window", [&] { return other_instance(app.pid) != 0; }, BOUND));
}

}  // namespace
}  // namespace korvel
