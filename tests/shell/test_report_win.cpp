// korvel.exe --test-report against the loopback ingest server, over WinHTTP.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/os.h"
#include "core/settings.h"
#include "core/version.h"
#include "reports/event.h"
#include "support/korvel_app_win.h"
#include "support/korvel_stderr_win.h"
#include "support/log_lines.h"
#include "support/loopback_http.h"
#include "support/scoped_data_dir.h"
#include "shell/report_endpoint.h"

namespace korvel {
namespace {

using nlohmann::json;
using test::IngestAnswer;
using test::LoopbackHttpServer;

constexpr const char* KEY = "0123456789abcdef0123456789abcdef";

class TestReport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())); }
  void TearDown() override { os::set_env_var("KORVEL_TEST_DSN", ""); }
  void point_at(const LoopbackHttpServer& server) {
    os::set_env_var("KORVEL_TEST_DSN", fmt::format("http://{}@127.0.0.1:{}/42", KEY, server.port()));
  }
  test::ScopedDataDir dir_;
};

TEST_F(TestReport, IsSentAndConfirmedEvenWithReportsOff) {
  LoopbackHttpServer server;
  point_at(server);
  test::write_all(settings_path(), "reports=0\n");
  // Found after other arguments too.
  const test::KorvelRun run = test::run_korvel(L"--cpu --test-report", 30000);
  EXPECT_EQ(run.exit_code, std::optional<DWORD>(0));
  EXPECT_EQ(run.stderr_text, "test report sent\n");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const test::RecordedRequest& r = requests[0];
  EXPECT_EQ(r.path, "/api/42/envelope/");
  EXPECT_EQ(r.header("X-Sentry-Auth"), fmt::format("Sentry sentry_version=7, sentry_client=korvel-reports/{}, sentry_key={}", PROGRAM_VERSION, KEY));
  EXPECT_EQ(r.header("Content-Type"), "application/x-sentry-envelope");
  // Header line, item header with the payload's length, payload, final line feed.
  const std::size_t first = r.body.find('\n');
  const std::size_t second = r.body.find('\n', first + 1);
  ASSERT_NE(second, std::string::npos);
  const json header = json::parse(r.body.substr(0, first));
  const json item = json::parse(r.body.substr(first + 1, second - first - 1));
  const std::size_t length = item.at("length").get<std::size_t>();
  ASSERT_EQ(r.body.size(), second + 1 + length + 1);
  const json event = json::parse(r.body.substr(second + 1, length));
  EXPECT_EQ(header["event_id"], event["event_id"]);
  EXPECT_EQ(item["type"], "event");
  EXPECT_EQ(event["release"], release_name());
  EXPECT_EQ(event["level"], "info");
  EXPECT_EQ(event["message"]["formatted"], "test report");
  EXPECT_FALSE(event.contains("user"));
  EXPECT_FALSE(event.contains("server_name"));
  EXPECT_EQ(event["contexts"]["os"]["name"], "Windows");
}

TEST_F(TestReport, ASilentServerIsNotConfirmedAfterAboutTwoSeconds) {
  LoopbackHttpServer server;
  server.answer_all({IngestAnswer::Silent});
  point_at(server);
  // The wait is timed from the report's arrival, after which only the program's wait and its
  // end remain: the start of a Windows process can take seconds on a busy machine. After the
  // 2 s wait the process ends within a second or two on a slow machine busy on every core; one
  // that waited for the silent request instead would take its 10 s limit.
  std::optional<std::chrono::steady_clock::time_point> arrived;
  std::thread watch([&] {
    if (server.wait_for_requests(1, std::chrono::seconds(30))) arrived = std::chrono::steady_clock::now();
  });
  const test::KorvelRun run = test::run_korvel(L"--test-report", 30000);
  const auto ended = std::chrono::steady_clock::now();
  watch.join();
  EXPECT_EQ(run.exit_code, std::optional<DWORD>(0));
  EXPECT_EQ(run.stderr_text, "test report not confirmed within 2 s\n");
  EXPECT_GE(run.took_ms, 1900u);
  ASSERT_TRUE(arrived);
  EXPECT_LT(ended - *arrived, std::chrono::seconds(8))
      << std::chrono::duration_cast<std::chrono::milliseconds>(ended - *arrived).count()
      << " ms from the report's arrival to the end, against the program's 2 s and the request's 10 s";
}

TEST_F(TestReport, WithAValueJoinedItIsNoTestReportAndTheProgramRuns) {
  LoopbackHttpServer server;
  point_at(server);
  const test::KorvelRun run = test::run_korvel(L"--test-report=x --cpu --exit-after 1", 60000);
  EXPECT_EQ(run.exit_code, std::optional<DWORD>(0));
  EXPECT_EQ(run.stderr_text, "");
  const std::vector<std::string> log = test::log_texts();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l == "exit-after elapsed"; }));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TestReport, ABuildWithoutEndpointSaysSo) {
  os::set_env_var("KORVEL_TEST_DSN", "");
  if (built_in_report_endpoint()) GTEST_SKIP() << "this build has an endpoint of its own; the test must not reach it";
  const test::KorvelRun run = test::run_korvel(L"--test-report", 30000);
  EXPECT_EQ(run.exit_code, std::optional<DWORD>(0));
  EXPECT_EQ(run.stderr_text, "no DSN compiled in (build with KORVEL_SENTRY_DSN=...)\n");
}

}  // namespace
}  // namespace korvel
