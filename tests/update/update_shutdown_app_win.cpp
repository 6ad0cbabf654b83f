// The shutdown install of korvel.exe itself, as a user gets it: the update worker stages a
// release that the stand-in curl serves, "Restart to update" in the tray menu ends the run,
// and the shutdown puts the new version in place and hands over to it, or rolls back to the
// previous program and starts that again when the new version fails.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/fake_curl_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "update/installed_copy_win.h"
#include "update/update_feeds.h"
#include "update/update_fixtures_win.h"
#include "update/update_paths.h"
#include "update/update_runs_win.h"

namespace korvel {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using test::index_of;
using test::other_tray;
using test::RUNNING;

constexpr const char* EXE_URL = "https://updates.korvel.invalid/releases/korvel-1.3.0.exe";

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
  ASSERT_TRUE(test::restart_to_update(app, k, "1.3.0"));

  const auto log = k.log();
  const auto quit = index_of(log, "quit");
  const auto installing = index_of(log, "update: installing 1.3.0 (menu)");
  ASSERT_NE(quit, -1);
  EXPECT_GT(installing, quit);  // the install runs after the main loop and the workers ended
  EXPECT_GT(index_of(log, "update: " + RUNNING + " -> 1.3.0 ok"), installing);
  EXPECT_THAT(log, Not(Contains(HasSubstr("rollback failed"))));
  EXPECT_EQ(k.bytes(), fresh);
  EXPECT_EQ(k.bytes(".old"), running);
  EXPECT_FALSE(k.has(".new"));
  EXPECT_EQ(settings_get("update_pending"), "1.3.0|" + RUNNING + "|0");
  EXPECT_THAT(k.runs(), HasSubstr("signal --updated-from=" + RUNNING + ":" + std::to_string(app.pid)));
  // Handed over: the run does not start its own program again.
  EXPECT_EQ(other_tray(app.pid), nullptr);
}

TEST_F(ShutdownInstall, ANewVersionThatFailsIsRolledBackAndThePreviousProgramStartsAgain) {
  offer("exit1");
  test::TrayApp app;
  ASSERT_TRUE(test::restart_to_update(app, k, "1.3.0"));

  const auto log = k.log();
  EXPECT_GT(index_of(log, "update: installing 1.3.0 (menu)"), index_of(log, "quit"));
  EXPECT_THAT(log, Contains("update: 1.3.0 did not start, back to " + RUNNING));
  EXPECT_THAT(log, Not(Contains(HasSubstr("rollback failed"))));
  EXPECT_THAT(k.runs(), HasSubstr("exit1 --updated-from=" + RUNNING + ":" + std::to_string(app.pid)));
  EXPECT_EQ(k.bytes(), running);  // byte for byte the program that ran
  EXPECT_FALSE(k.has(".old"));
  EXPECT_FALSE(k.has(".bad"));
  EXPECT_FALSE(k.has(".new"));
  EXPECT_EQ(settings_get("update_failed"), "1.3.0");
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);

  // The previous program runs again (started with --update-failed=1.3.0) and does not try the
  // failed version at its launch.
  test::StartedRun again;
  ASSERT_TRUE(test::find_started_run(again, app.pid));
  EXPECT_EQ(again.close(), std::optional<DWORD>(0));
  const auto after = k.log();
  EXPECT_EQ(std::count(after.begin(), after.end(), "update: installing 1.3.0 (menu)"), 1);
  EXPECT_THAT(after, Not(Contains(HasSubstr("update: installing 1.3.0 (launch)"))));
  EXPECT_EQ(std::count(after.begin(), after.end(), "quit"), 2);
  EXPECT_EQ(k.bytes(), running);
}

}  // namespace
}  // namespace korvel
