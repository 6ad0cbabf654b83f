// The start-up's update steps of korvel.exe itself, started as the installer starts it: the
// report of an update with the hand-over event, the rollback of a version that keeps failing
// to start, and the install of a staged update at launch.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "core/settings.h"
#include "core/text.h"
#include "support/desktop_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/feed.h"
#include "update/installed_copy_win.h"
#include "update/update_feeds.h"
#include "update/update_fixtures_win.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using test::Installed;
using test::RUNNING;

std::size_t count_of(const std::vector<std::string>& lines, std::string_view text) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

// The stored feed, offering the staged file as 1.3.0 with its size and hash as they are now.
void store_feed_offering(const std::filesystem::path& staged) {
  test::write_all(updates_dir() / "feed.json", test::feed_offering(test::read_all(staged), "https://127.0.0.1/k.exe"));
}

TEST(UpdateStartUnderWine, AnUpdatedStartReportsItselfAndSignalsTheInstaller) {
  Installed k;
  // What the installer leaves: the record with the count 0 and the event it waits for.
  settings_set("update_pending", RUNNING + "|1.2.3|0");
  const std::u16string name = wide(updated_event_name(GetCurrentProcessId()));
  const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, reinterpret_cast<const wchar_t*>(name.c_str())));
  ASSERT_TRUE(event);
  const UniqueHandle p = k.start(L"--cpu --exit-after 3 --updated-from=1.2.3:" + std::to_wstring(GetCurrentProcessId()));
  ASSERT_TRUE(p);
  test::EndIfRunning end{p.get()};
  EXPECT_EQ(WaitForSingleObject(event.get(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(test::wait_exit(p, 60000), 0u);
  const auto log = k.log();
  EXPECT_THAT(log, Contains("update: running " + RUNNING + ", updated from 1.2.3"));
  EXPECT_THAT(log, Contains("update: clean exit, rollback guard cleared"));
  EXPECT_THAT(log, Not(Contains(HasSubstr("update: installing"))));
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);
}

TEST(UpdateStartUnderWine, AVersionThatFailsThreeStartsIsRolledBack) {
  Installed k;
  const std::string previous = test::read_all(test::update_fixture("previous"));
  test::write_all(with_suffix(k.program, ".old"), previous);
  settings_set("update_pending", RUNNING + "|1.2.3|0");
  for (int failed = 1; failed <= 3; ++failed) {
    SCOPED_TRACE(failed);
    const UniqueHandle p = k.start(L"--cpu --exit-after 60");
    ASSERT_TRUE(p);
    test::EndIfRunning end{p.get()};
    // A start that never ends well: it dies once it has counted itself.
    const std::string counted = RUNNING + "|1.2.3|" + std::to_string(failed);
    EXPECT_TRUE(test::wait_for("the start to count itself", [&] { return settings_get("update_pending") == counted; },
                               std::chrono::seconds(30)));
    TerminateProcess(p.get(), 1);
    WaitForSingleObject(p.get(), 10000);
  }
  const UniqueHandle p = k.start(L"--cpu --exit-after 60");
  ASSERT_TRUE(p);
  test::EndIfRunning end{p.get()};
  EXPECT_EQ(test::wait_exit(p, 30000), 0u);
  EXPECT_THAT(k.log(), Contains("update: " + RUNNING + " did not start, back to 1.2.3"));
  EXPECT_EQ(k.bytes(), previous);
  EXPECT_EQ(settings_get("update_failed"), RUNNING);
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);
  EXPECT_TRUE(test::wait_for("the previous version to start", [&] { return k.runs().find("record --update-failed=" + RUNNING) != std::string::npos; }));
}

TEST(UpdateStartUnderWine, AStagedUpdateIsInstalledAtLaunch) {
  Installed k;
  const std::filesystem::path staged = updates_dir() / "1.3.0.exe";
  std::filesystem::copy_file(test::update_fixture("signal"), staged);
  const std::string fresh = test::read_all(staged);
  store_feed_offering(staged);
  // Left by an earlier update: swept before the install.
  test::write_all(updates_dir() / (RUNNING + ".exe"), "MZ old");
  test::write_all(updates_dir() / "1.3.0.part", "MZ half");

  const std::string running = k.bytes();
  const UniqueHandle p = k.start(L"--cpu --exit-after 60");
  ASSERT_TRUE(p);
  test::EndIfRunning end{p.get()};
  EXPECT_EQ(test::wait_exit(p, 60000), 0u);
  const auto log = k.log();
  EXPECT_THAT(log, Contains("update: installing 1.3.0 (launch)"));
  EXPECT_THAT(log, Contains("update: " + RUNNING + " -> 1.3.0 ok"));
  EXPECT_EQ(count_of(log, "quit"), 0u);  // it ended before the program really started
  EXPECT_EQ(k.bytes(), fresh);
  EXPECT_EQ(k.bytes(".old"), running);
  EXPECT_EQ(settings_get("update_pending"), "1.3.0|" + RUNNING + "|0");
  EXPECT_THAT(k.runs(), HasSubstr("signal --updated-from=" + RUNNING + ":" + std::to_string(GetProcessId(p.get()))));
  EXPECT_FALSE(std::filesystem::exists(updates_dir() / (RUNNING + ".exe")));
  EXPECT_FALSE(std::filesystem::exists(updates_dir() / "1.3.0.part"));
}

// A staged file that no longer passes its checks when korvel.exe starts: one flipped byte, or
// a file of another version with the hash the feed gives. It is not installed, says so and goes,
// and the program starts as it is.
TEST(UpdateStartUnderWine, AStagedUpdateThatFailsItsCheckAtLaunchIsRemoved) {
  struct Case {
    const char* fixture;
    bool flip;          // one byte changed after the feed took the file's hash
    const char* check;  // the check named in the line
  };
  for (const Case& c : {Case{"signal", true, "sha256"}, Case{"v131", false, "version"}}) {
    SCOPED_TRACE(c.check);
    Installed k;
    const std::filesystem::path staged = updates_dir() / "1.3.0.exe";
    std::filesystem::copy_file(test::update_fixture(c.fixture), staged);
    std::string bytes = test::read_all(staged);
    store_feed_offering(staged);
    if (c.flip) {
      bytes[bytes.size() / 2] ^= 1;
      test::write_all(staged, bytes);
    }
    const std::string running = k.bytes();
    const UniqueHandle p = k.start(L"--cpu --exit-after 3");
    ASSERT_TRUE(p);
    test::EndIfRunning end{p.get()};
    EXPECT_EQ(test::wait_exit(p, 60000), 0u);
    const auto log = k.log();
    EXPECT_THAT(log, Contains("update: the staged 1.3.0 fails its check (" + std::string(c.check) +
                              "), removed; it is downloaded again at the next check"));
    EXPECT_THAT(log, Not(Contains(HasSubstr("update: installing"))));
    EXPECT_EQ(count_of(log, "quit"), 1u);  // the program really started, and ended by itself
    EXPECT_FALSE(std::filesystem::exists(staged));
    EXPECT_EQ(k.bytes(), running);
    EXPECT_TRUE(k.runs().empty());  // no version was started
  }
}

}  // namespace
}  // namespace korvel
