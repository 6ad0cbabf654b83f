#include "reports/reports.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/os.h"
#include "core/settings.h"
#include "reports/event.h"
#include "reports/scrub.h"
#include "support/log_lines.h"
#include "support/loopback_http.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A flush ends as soon as the envelope has its answer (milliseconds on loopback, a second or two
// on a slow machine busy on every core): the bound only keeps a broken client from hanging.
constexpr auto ANSWERED = 30s;
// How long a message that must go nowhere is given to arrive all the same: a client that still
// ran would deliver it in milliseconds here, within a second on a slow busy machine.
constexpr auto NOTHING_ARRIVES = 1500ms;
using test::LoopbackHttpServer;

// Sets an environment variable for one test, and puts the previous value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::string_view value) : name_(name), previous_(os::env_var(name)) {
    os::set_env_var(name, value);
  }
  ~ScopedEnv() { os::set_env_var(name_, previous_.value_or("")); }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

std::string loopback_dsn(std::uint16_t port) { return fmt::format("http://0123456789abcdef0123456789abcdef@127.0.0.1:{}/42", port); }

json event_of(const test::RecordedRequest& r) {
  const std::size_t second = r.body.find('\n', r.body.find('\n') + 1);
  return json::parse(r.body.substr(second + 1));
}

TEST(Reports, AMessageReachesTheServiceScrubbed) {
  test::ScopedDataDir dir;
  LoopbackHttpServer server;
  const ScopedEnv home("HOME", "/home/anna");
  std::optional<ReportsGuard> guard = init_reports(reports_enabled(settings_load()), loopback_dsn(server.port()));
  ASSERT_TRUE(guard);
  capture_report_message(R"(update: cannot read /home/anna/x and C:\users\anna\y)", ReportLevel::Warning);
  EXPECT_TRUE(guard->flush(ANSWERED));
  close_reports(std::move(guard));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const json event = event_of(requests[0]);
  EXPECT_EQ(event["message"]["formatted"], R"(update: cannot read ~/x and ~\y)");
  EXPECT_EQ(event["level"], "warning");
  EXPECT_EQ(event["release"], release_name());
  EXPECT_FALSE(event.contains("user"));
  EXPECT_FALSE(event.contains("server_name"));
  EXPECT_TRUE(event["contexts"].contains("os"));
  EXPECT_EQ(event["contexts"].size(), 1u);

  // Closed: the process has no client, so a later message goes nowhere.
  capture_report_message("after close", ReportLevel::Warning);
  EXPECT_FALSE(server.wait_for_requests(2, NOTHING_ARRIVES));
}

// Windows names the account in USERNAME alone; USER and LOGNAME, where a POSIX shell or a
// build tool left them, may name someone else.
TEST(Reports, TheAccountNameIsTheOneWindowsSets) {
  struct Case {
    const char* username;
    const char* user;
    const char* logname;
    const char* account;
  };
  const Case cases[] = {
      {"Jadwiga Nowak", "", "", "Jadwiga Nowak"},
      {"Jadwiga Nowak", "builder", "", "Jadwiga Nowak"},
      {"Jadwiga Nowak", "builder", "ci", "Jadwiga Nowak"},
      {"", "anna", "ci", "anna"},
      {"", "", "ci", "ci"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const ScopedEnv username("USERNAME", c.username), user("USER", c.user), logname("LOGNAME", c.logname);
    EXPECT_EQ(account_name(), c.account) << c.username << "|" << c.user << "|" << c.logname;
  }
  // Every report is scrubbed of it, where no rule of paths looks too.
  const ScopedEnv username("USERNAME", "Jadwiga Nowak"), user("USER", "builder"), home("HOME", "/home/builder");
  json event = {{"message", {{"formatted", "settings: signed in as Jadwiga Nowak"}}}};
  scrub_event_hook(event);
  EXPECT_EQ(event["message"]["formatted"], "settings: signed in as ~");
}

TEST(Reports, AGuardGivenANewClientClosesItsOldOne) {
  LoopbackHttpServer first;
  LoopbackHttpServer second;
  ClientOptions a;
  a.dsn = *parse_dsn(loopback_dsn(first.port())).dsn;
  ClientOptions b;
  b.dsn = *parse_dsn(loopback_dsn(second.port())).dsn;
  ReportsGuard guard = start_reports(std::move(a));
  capture_report_message("to the first", ReportLevel::Info);
  guard = start_reports(std::move(b));
  capture_report_message("to the second", ReportLevel::Info);
  EXPECT_TRUE(guard.flush(ANSWERED));
  EXPECT_EQ(first.requests().size(), 1u);
  ASSERT_EQ(second.requests().size(), 1u);
  EXPECT_EQ(event_of(second.requests()[0])["message"]["formatted"], "to the second");
}

TEST(Reports, OffMeansNoClientAndNothingSent) {
  test::ScopedDataDir dir;
  LoopbackHttpServer server;
  test::write_all(settings_path(), "reports=0\n");
  std::optional<ReportsGuard> guard = init_reports(reports_enabled(settings_load()), loopback_dsn(server.port()));
  EXPECT_FALSE(guard);
  capture_report_message("nobody hears this", ReportLevel::Warning);
  report_fatal_error("fatal error", "nor this", "test", {});
  EXPECT_FALSE(server.wait_for_requests(1, NOTHING_ARRIVES));
}

TEST(Reports, ABadDsnIsLoggedAndStartsNothing) {
  test::ScopedDataDir dir;
  EXPECT_FALSE(init_reports(true, "http://key@127.0.0.1:99999/42"));
  EXPECT_EQ(test::log_texts().back(), "reports: invalid value for DSN (port is not a number from 1 to 65535)");
}

TEST(Reports, TheTestReportIsSentEvenWithReportsOff) {
  test::ScopedDataDir dir;
  test::write_all(settings_path(), "reports=0\n");
  LoopbackHttpServer server;
  EXPECT_EQ(send_test_report(loopback_dsn(server.port())), 0);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const json event = event_of(requests[0]);
  EXPECT_EQ(event["message"]["formatted"], "test report");
  EXPECT_EQ(event["level"], "info");
}

}  // namespace
}  // namespace korvel
