// The shutdown install of korvel.exe itself, as a user gets it: the update worker stages a
// release that the stand-in curl serves, "Restart to update" in the tray menu ends the run,
// and the shutdown puts the new version in place and hands over to it, or rolls back to the
// previous program and starts that again when the new version fails.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/fake_curl_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "update/installed_copy_win.h"
#include "update/update_feeds.h"
#include "update/update_fixtures_win.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* EXE_URL = "https://updates.korvel.invalid/releases/korvel-1.3.0.exe";

std::ptrdiff_t index_of(const std::vector<std::string>& lines, std::string_view text) {
  const auto found = std::find(lines.begin(), lines.end(), text);
  return found == lines.end() ? -1 : found - lines.begin();
}

// A korvel.exe run from the install folder whose worker has staged the stand-in version, then
// told to restart to update from its tray menu; true when the run ended by itself afterwards.
::testing::AssertionResult restart_to_update(test::TrayApp& app, const test::Installed& k) {
  // Far longer than the run should take: it ends through the menu, not by this bound.
  if (auto started = test::start_with_tray(app, k.program, L"--cpu --exit-after 300"); !started) return started;
  // The worker's first check comes 30 s after the start.
  if (auto staged = test::wait_for("the update to be staged", [] {
        const auto log = test::log_texts();
        return std::find(log.begin(), log.end(), "update: 1.3.0 downloaded, staged") != log.end();
      }, 150s); !staged) {
    return staged;
  }
  // The line comes a moment before the status the menu shows.
  std::this_thread::sleep_for(1s);
  // The update entry heads the menu: "Restart to update to 1.3.0".
  if (auto chosen = test::choose_from_tray_menu(app, {VK_DOWN, VK_RETURN}, 30s); !chosen) return chosen;
  const auto code = test::wait_exit(app.process, 120000);
  if (code != std::optional<DWORD>(0)) return ::testing::AssertionFailure() << "the run did not end with 0 after the choice";
  return ::testing::AssertionSuccess();
}

// The tray window of a korvel.exe other than the one given, once one runs.
HWND other_tray(DWORD not_pid) {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"KorvelTray", nullptr); w != nullptr;
       w = FindWindowExW(nullptr, w, L"KorvelTray", nullptr)) {
    if (test::window_process(w) != not_pid) return w;
  }
  return nullptr;
}

struct ShutdownInstall : ::testing::Test {
  test::Installed k;
  test::FakeCurl curl;
  std::string running;  // the installed korvel.exe's bytes

  void SetUp() override {
    running = k.bytes();
    // The program started again after a rollback has no --cpu of its own.
    settings_set("renderer", "cpu");
  }
  // The stand-in version the feed offers and the curl serves.
  std::string offer(const std::string& fixture) {
    const std::string exe = test::read_all(test::update_fixture(fixture));
    curl.answer("v1.json", test::feed_offering(exe, EXE_URL));
    curl.answer("korvel-1.3.0.exe", exe);
    return exe;
  }
};

TEST_F(ShutdownInstall, RestartToUpdateInstallsAndHandsOverAtTheEndOfTheRun) {
  const std::string fresh = offer("signal");
  test::TrayApp app;
  ASSERT_TRUE(restart_to_update(app, k));

  const auto log = k.log();
  const auto quit = index_of(log, "quit");
  const auto installing = index_of(log, "update: installing 1.3.0 (menu)");
  ASSERT_NE(quit, -1);
  EXPECT_GT(installing, quit);  // the install runs after the main loop and the workers ended
  EXPECT_GT(index_of(log, "update: 1.2.4 -> 1.3.0 ok"), installing);
  EXPECT_THAT(log, Not(Contains(HasSubstr("rollback failed"))));
  EXPECT_EQ(k.bytes(), fresh);
  EXPECT_EQ(k.bytes(".old"), running);
  EXPECT_FALSE(k.has(".new"));
  EXPECT_EQ(settings_get("update_pending"), "1.3.0|1.2.4|0");
  EXPECT_THAT(k.runs(), HasSubstr("signal --updated-from=1.2.4:" + std::to_string(app.pid)));
  // Handed over: the run does not start its own program again.
  EXPECT_EQ(other_tray(app.pid), nullptr);
}

TEST_F(ShutdownInstall, ANewVersionThatFailsIsRolledBackAndThePreviousProgramStartsAgain) {
  offer("exit1");
  test::TrayApp app;
  ASSERT_TRUE(restart_to_update(app, k));

  const auto log = k.log();
  EXPECT_GT(index_of(log, "update: installing 1.3.0 (menu)"), index_of(log, "quit"));
  EXPECT_THAT(log, Contains("update: 1.3.0 did not start, back to 1.2.4"));
  EXPECT_THAT(log, Not(Contains(HasSubstr("rollback failed"))));
  EXPECT_THAT(k.runs(), HasSubstr("exit1 --updated-from=1.2.4:" + std::to_string(app.pid)));
  EXPECT_EQ(k.bytes(), running);  // byte for byte the program that ran
  EXPECT_FALSE(k.has(".old"));
  EXPECT_FALSE(k.has(".bad"));
  EXPECT_FALSE(k.has(".new"));
  EXPECT_EQ(settings_get("update_failed"), "1.3.0");
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);

  // The previous program runs again (started with --update-failed=1.3.0) and does not try the
  // failed version at its launch.
  HWND again = nullptr;
  ASSERT_TRUE(test::wait_for("the previous program to run again", [&] { return (again = other_tray(app.pid)) != nullptr; },
                             60s));
  const DWORD again_pid = test::window_process(again);
  const UniqueHandle restarted(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, again_pid));
  ASSERT_TRUE(restarted);
  test::EndIfRunning end{restarted.get()};
  PostMessageW(again, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(restarted, 60000), std::optional<DWORD>(0));
  const auto after = k.log();
  EXPECT_EQ(std::count(after.begin(), after.end(), "update: installing 1.3.0 (menu)"), 1);
  EXPECT_THAT(after, Not(Contains(HasSubstr("update: installing 1.3.0 (launch)"))));
  EXPECT_EQ(std::count(after.begin(), after.end(), "quit"), 2);
  EXPECT_EQ(k.bytes(), running);
}

}  // namespace
}  // namespace korvel
