// korvel.exe decides crash reports from settings.txt as its start read it. The report a run
// makes by itself: a feed that only a key nobody endorses signed is refused, and a refused
// signature is reported, at the update worker's first check 30 s after the start.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/os.h"
#include "core/settings.h"
#include "feed_test_keys.h"
#include "support/desktop_win.h"
#include "support/fake_curl_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/loopback_http.h"
#include "support/scoped_data_dir.h"
#include "update/update_feeds.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// The loopback ingest server as the endpoint of every korvel.exe started while it lives.
struct ScopedTestDsn {
  explicit ScopedTestDsn(const test::LoopbackHttpServer& server) {
    os::set_env_var("KORVEL_TEST_DSN", fmt::format("http://0123456789abcdef0123456789abcdef@127.0.0.1:{}/42", server.port()));
  }
  ~ScopedTestDsn() { os::set_env_var("KORVEL_TEST_DSN", ""); }
  ScopedTestDsn(const ScopedTestDsn&) = delete;
  ScopedTestDsn& operator=(const ScopedTestDsn&) = delete;
};

constexpr std::string_view REFUSED = "update: feed refused (signature)";

TEST(CrashReportsApp, ARunGoesBySettingsTxtAsItsStartReadIt) {
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())) << test::korvel_exe();
  const struct {
    const char* settings;  // settings.txt at the start; empty: none
    bool reported;
  } cases[] = {
      {"", true},  // the one that shows a report would be seen
      {"lang=en\nreports=0\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    test::ScopedDataDir dir;
    if (*c.settings != '\0') test::write_all(settings_path(), c.settings);
    test::FakeCurl curl;
    curl.answer("v1.json", test_keys::signed_feed(test::release_payload("1.3.0", "{}"), {test_keys::TestKey::F}));
    test::LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    const ScopedTestDsn dsn(server);

    test::TrayApp korvel;
    ASSERT_TRUE(test::start_with_tray(korvel, L"--cpu --exit-after 300"));
    ASSERT_TRUE(test::wait_for("the feed to be refused", [] { return test::has_log_line(REFUSED); }, 150s));
    if (c.reported) {
      EXPECT_TRUE(server.wait_for_requests(1, 60s));
    }
    PostMessageW(korvel.tray, WM_CLOSE, 0, 0);
    EXPECT_EQ(test::wait_exit(korvel.process, 90000), std::optional<DWORD>(0));
    // The end flushes what was queued: nothing comes after it.
    const auto requests = server.requests();
    if (c.reported) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_NE(requests[0].body.find(REFUSED), std::string::npos);
    } else {
      EXPECT_EQ(requests.size(), 0u);
    }
  }
}

}  // namespace
}  // namespace korvel
