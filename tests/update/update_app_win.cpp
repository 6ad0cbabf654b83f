// korvel.exe's own update worker, the stand-in curl answering: 30 s after start it finds the
// release in the signed feed and starts the download, and the shutdown ends that download at
// once instead of leaving the thread behind.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/fake_curl_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/feed_build.h"
#include "update/update_feeds.h"
#include "update/update_fixtures_win.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

TEST(UpdateApp, TheWorkerChecksThirtySecondsAfterStartAndTheShutdownEndsItsDownload) {
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe()));
  test::ScopedDataDir dir;
  test::FakeCurl curl;
  const std::string exe = test::read_all(test::update_fixture("signal"));
  curl.answer("v1.json", test::feed_offering(exe, "https://updates.korvel.invalid/releases/korvel-1.3.0.exe"));
  curl.answer("korvel-1.3.0.exe", exe, 200, 120000);  // far slower than the run

  const UniqueHandle korvel = test::start_korvel(L"--cpu --exit-after 36");
  ASSERT_TRUE(korvel);
  test::EndIfRunning guard{korvel.get()};
  EXPECT_EQ(test::wait_exit(korvel, 90000), std::optional<DWORD>(0));

  const auto log = test::log_texts();
  EXPECT_THAT(log, IsSupersetOf({"update: check (1.2.4, windows-x64)", "update: 1.3.0 available", "quit"}));
  EXPECT_THAT(log, Not(Contains(HasSubstr("shutdown: the update thread did not stop"))));
  EXPECT_THAT(log, Not(Contains(HasSubstr("download refused"))));
  const auto calls = curl.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].back(), update_feed_url());
  EXPECT_THAT(calls[1], Contains("-o"));
  const std::filesystem::path update = dir.base() / "Korvel" / "update";
  EXPECT_FALSE(std::filesystem::exists(update / "1.3.0.part"));
  EXPECT_FALSE(std::filesystem::exists(update / "1.3.0.exe"));
  EXPECT_TRUE(std::filesystem::exists(update / "feed.json"));
}

}  // namespace
}  // namespace korvel
