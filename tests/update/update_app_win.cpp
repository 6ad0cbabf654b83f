// korvel.exe's own update worker, the stand-in curl answering: 30 s after start it finds the
// release in the signed feed and starts the download, and the shutdown ends that download at
// once instead of leaving the thread behind.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/desktop_win.h"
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

  // Closed by the test once the download runs: a run that ended by itself a few seconds after
  // the check could end before a busy machine had the feed's curl done and the download's
  // started. Its own end is only there should the test stop half-way.
  test::TrayApp korvel;
  ASSERT_TRUE(test::start_with_tray(korvel, L"--cpu --exit-after 240"));
  ASSERT_TRUE(test::wait_for("the download to start", [&] { return curl.calls().size() >= 2; }, 90s));
  PostMessageW(korvel.tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(korvel.process, 90000), std::optional<DWORD>(0));

  const auto log = test::log_texts();
  EXPECT_THAT(log, IsSupersetOf(std::vector<std::string>{test::CHECK_LINE, "update: 1.3.0 available", "quit"}));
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
