// A real update, end to end: korvel.exe, run from an install folder, downloads korvel_next.exe
// (the same program at the next version, built from the same sources) from a feed signed with
// the test keys, checks and stages it, and installs it over itself; the newer program then
// runs in its place. When the newer program fails to start, the install goes back to the
// program that ran, byte for byte.
#include <windows.h>
#include <tlhelp32.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/settings.h"
#include "feed_test_keys.h"
#include "support/fake_curl_win.h"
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
using ::testing::StartsWith;
using test::index_of;
using test::NEXT_VERSION;
using test::RUNNING;

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// The program with the first instructions at its entry point replaced by `code`, while its
// version resource and everything else the checks read stay as built.
std::string with_entry_code(std::string exe, std::string_view code) {
  const std::size_t pe = u32_at(exe, 0x3c);
  if (exe.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return {};
  const std::uint16_t sections = u16_at(exe, pe + 6);
  const std::uint16_t optional_size = u16_at(exe, pe + 20);
  const std::uint32_t entry = u32_at(exe, pe + 24 + 16);
  for (std::size_t i = 0, at = pe + 24 + optional_size; i < sections; ++i, at += 40) {
    const std::uint32_t rva = u32_at(exe, at + 12), raw_size = u32_at(exe, at + 16), raw = u32_at(exe, at + 20);
    if (entry < rva || entry - rva + code.size() > raw_size) continue;
    exe.replace(raw + (entry - rva), code.size(), code);
    return exe;
  }
  return {};
}

// "mov eax, 3; ret": it ends at once with exit code 3, before it could tell the installer it
// started.
constexpr std::string_view END_AT_ENTRY{"\xb8\x03\x00\x00\x00\xc3", 6};
// "pause; jmp back": it never starts and never ends.
constexpr std::string_view HANG_AT_ENTRY{"\xf3\x90\xeb\xfc", 4};

// settings.txt open for reading with no sharing at all, as a scanner or a sync tool may hold it:
// no other program can read or replace it.
UniqueHandle hold_settings() {
  const HANDLE h =
      CreateFileW(settings_path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// The process that the given one started, once there is one.
UniqueHandle child_of(DWORD parent) {
  UniqueHandle found;
  test::wait_for("the started version", [&] {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
      if (entry.th32ParentProcessID != parent) continue;
      found.reset(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
      if (found) return true;
    }
    return false;
  });
  return found;
}

// Nothing of a download or a copy is left in the update folder or beside the program.
void expect_no_leftovers(const test::Installed& k) {
  EXPECT_FALSE(k.has(".new"));
  EXPECT_FALSE(k.has(".bad"));
  for (const auto& e : std::filesystem::directory_iterator(updates_dir())) {
    EXPECT_FALSE(e.path().extension() == ".part") << e.path();
  }
}

struct RealUpdate : ::testing::Test {
  test::Installed k;
  test::FakeCurl curl;
  std::string running = k.bytes();  // the installed korvel.exe
  std::string next = test::read_all(test::next_korvel_exe());
  const std::string url = "https://updates.korvel.invalid/releases/korvel-" + NEXT_VERSION + ".exe";

  void SetUp() override {
    // The programs the installer starts get no --cpu of their own.
    settings_set("renderer", "cpu");
  }
  void offer(const std::string& exe) {
    curl.answer("v1.json", test_keys::signed_feed(test::release_payload(NEXT_VERSION, test::platform_entry(exe, url)),
                                                  {test_keys::TestKey::R1}));
    curl.answer("korvel-" + NEXT_VERSION + ".exe", exe);
  }
  // Offers the program file, lets a run stage it and quits that run, which installs nothing.
  ::testing::AssertionResult stage_and_quit(const std::string& exe) {
    offer(exe);
    test::TrayApp app;
    if (auto staged = test::start_and_stage(app, k, NEXT_VERSION); !staged) return staged;
    PostMessageW(app.tray, WM_CLOSE, 0, 0);
    if (test::wait_exit(app.process, 60000) != std::optional<DWORD>(0)) {
      return ::testing::AssertionFailure() << "the staging run did not end with 0";
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(RealUpdate, RestartToUpdateInstallsTheNextVersionWhichRunsInItsPlace) {
  ASSERT_NE(next, running);
  offer(next);
  test::TrayApp app;
  ASSERT_TRUE(test::restart_to_update(app, k, NEXT_VERSION));
  // The newer program runs from the program file, told by the installer where it came from.
  test::StartedRun updated;
  ASSERT_TRUE(test::find_started_run(updated, app.pid));
  ASSERT_TRUE(test::wait_for("the newer program's start line", [&] {
    const auto log = k.log();
    return std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("start v" + NEXT_VERSION + " "); });
  }, std::chrono::seconds(60)));

  const auto log = k.log();
  const auto installing = index_of(log, "update: installing " + NEXT_VERSION + " (menu)");
  EXPECT_GT(installing, index_of(log, "quit"));
  EXPECT_GT(index_of(log, "update: " + RUNNING + " -> " + NEXT_VERSION + " ok"), installing);
  EXPECT_THAT(log, Contains("update: running " + NEXT_VERSION + ", updated from " + RUNNING));
  EXPECT_THAT(log, Not(Contains(StartsWith("update: download refused"))));
  EXPECT_EQ(k.bytes(), next);
  // The previous program stays beside it until the newer one has proved itself.
  EXPECT_EQ(k.bytes(".old"), running);
  expect_no_leftovers(k);
  // Its own start counted itself, and its sweep took the staged copy of its own version.
  EXPECT_EQ(settings_get("update_pending"), NEXT_VERSION + "|" + RUNNING + "|1");
  EXPECT_FALSE(std::filesystem::exists(updates_dir() / (NEXT_VERSION + ".exe")));

  // A clean exit of the newer program ends its probation.
  EXPECT_EQ(updated.close(), std::optional<DWORD>(0));
  EXPECT_THAT(k.log(), Contains("update: clean exit, rollback guard cleared"));
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);
  EXPECT_EQ(k.bytes(), next);
}

// The run is ended after staging, and the next start installs at launch; the newer program
// ends at once, so the installer puts the program that ran back and starts it again.
TEST_F(RealUpdate, ANextVersionThatFailsToStartIsRolledBackByteForByte) {
  const std::string failing = with_entry_code(next, END_AT_ENTRY);
  ASSERT_FALSE(failing.empty());
  ASSERT_TRUE(stage_and_quit(failing));
  EXPECT_EQ(k.bytes(), running);  // nothing is installed at a plain exit

  const UniqueHandle launch = k.start(L"--cpu --exit-after 300");
  ASSERT_TRUE(launch);
  test::EndIfRunning end{launch.get()};
  // It hands over before any window of its own exists.
  EXPECT_EQ(test::wait_exit(launch, 120000), std::optional<DWORD>(0));
  test::StartedRun again;
  ASSERT_TRUE(test::find_started_run(again, GetProcessId(launch.get())));

  const auto log = k.log();
  EXPECT_THAT(log, Contains("update: installing " + NEXT_VERSION + " (launch)"));
  EXPECT_THAT(log, Contains("update: " + NEXT_VERSION + " did not start, back to " + RUNNING));
  EXPECT_THAT(log, Not(Contains(HasSubstr("rollback failed"))));
  EXPECT_EQ(k.bytes(), running);
  EXPECT_FALSE(k.has(".old"));
  expect_no_leftovers(k);
  EXPECT_EQ(settings_get("update_failed"), NEXT_VERSION);
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);

  // The program that ran is back and does not try the failed version again.
  EXPECT_EQ(again.close(), std::optional<DWORD>(0));
  const auto after = k.log();
  EXPECT_EQ(std::count(after.begin(), after.end(), "update: installing " + NEXT_VERSION + " (launch)"), 1);
  EXPECT_EQ(k.bytes(), running);
}

// The rollback of a version that hangs at its start comes while another program holds
// settings.txt without sharing it, so it cannot record the failed version. The program it
// starts again knows it from its command line and records it as soon as the file is let go,
// and the next start does not install the broken version again.
TEST_F(RealUpdate, AVersionRolledBackWhileSettingsAreHeldIsRecordedAndNotInstalledAgain) {
  const std::string hanging = with_entry_code(next, HANG_AT_ENTRY);
  ASSERT_FALSE(hanging.empty());
  ASSERT_TRUE(stage_and_quit(hanging));

  const UniqueHandle launch = k.start(L"--cpu --exit-after 300");
  ASSERT_TRUE(launch);
  test::EndIfRunning end{launch.get()};
  const std::string installing = "update: installing " + NEXT_VERSION + " (launch)";
  ASSERT_TRUE(test::wait_for("the install at launch", [&] { return test::has_log_line(installing); }));
  UniqueHandle held = hold_settings();
  ASSERT_TRUE(held);
  // The hand-over would end it after its 30 s; the test does not wait that long.
  if (const UniqueHandle hung = child_of(GetProcessId(launch.get()))) TerminateProcess(hung.get(), 1);
  EXPECT_EQ(test::wait_exit(launch, 120000), std::optional<DWORD>(0));
  test::StartedRun again;
  ASSERT_TRUE(test::find_started_run(again, GetProcessId(launch.get())));
  ASSERT_TRUE(test::wait_for("the failed version to wait for settings.txt", [] {
    return test::has_log_line("update: settings.txt cannot record yet that " + NEXT_VERSION +
                              " did not start; nothing is installed until it can");
  }));
  EXPECT_EQ(k.bytes(), running);

  held.reset();
  EXPECT_TRUE(
      test::wait_for("update_failed in settings.txt", [] { return settings_get("update_failed") == NEXT_VERSION; }));
  EXPECT_TRUE(test::has_log_line("update: recorded that " + NEXT_VERSION + " did not start"));
  EXPECT_EQ(again.close(), std::optional<DWORD>(0));

  // The next start has the staged version and the feed that offers it, and leaves them.
  const UniqueHandle next_start = k.start(L"--cpu --exit-after 3");
  ASSERT_TRUE(next_start);
  test::EndIfRunning end_next{next_start.get()};
  EXPECT_EQ(test::wait_exit(next_start, 60000), std::optional<DWORD>(0));
  const auto log = k.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), installing), 1);
  EXPECT_EQ(k.bytes(), running);
  EXPECT_TRUE(std::filesystem::exists(updates_dir() / (NEXT_VERSION + ".exe")));
}

}  // namespace
}  // namespace korvel
