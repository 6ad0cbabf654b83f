// The fatal path: a child run of this test exe dies of a forced fatal error while its crash
// report goes to a loopback server of the parent; the report must be there when it has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/os.h"
#include "reports/event.h"
#include "reports/reports.h"
#include "support/log_lines.h"
#include "support/loopback_http.h"
#include "support/scoped_data_dir.h"
#include "support/self_run.h"
#include "shell/fatal.h"

namespace korvel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* CHILD_VARIABLE = "KORVEL_FATAL_CHILD";
// The endpoint the parent's loopback server gives the child.
constexpr const char* DSN_VARIABLE = "KORVEL_FATAL_DSN";

// In the child: true when this is the case the parent asked for.
bool child_asked(std::string_view name) { return os::env_var(CHILD_VARIABLE).value_or("") == name; }

void start_child_reports() {
  install_fatal_error_hook();
#ifdef _WIN32
  // No crash dialog or debugger for the forced crash.
  SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
#endif
  static std::optional<ReportsGuard> guard = init_reports(true, os::env_var(DSN_VARIABLE));
  ASSERT_TRUE(guard);
}

TEST(FatalChild, FatalError) {
  if (!child_asked("fatal_error")) GTEST_SKIP() << "run by FatalPath";
  start_child_reports();
  fatal_error(R"(forced for the test in C:\Users\anna\x)");
}

TEST(FatalChild, UncaughtException) {
  if (!child_asked("uncaught")) GTEST_SKIP() << "run by FatalPath";
  start_child_reports();
  std::thread([] { throw std::runtime_error("thrown for the test"); }).join();
}

#ifdef _WIN32
LPTOP_LEVEL_EXCEPTION_FILTER PROGRAM_FILTER = nullptr;

// Runs the program's filter, then ends the child at once: Wine would start its debugger for the
// crash, which waits for nobody.
LONG WINAPI end_after_program_filter(EXCEPTION_POINTERS* info) {
  PROGRAM_FILTER(info);
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

TEST(FatalChild, AccessViolation) {
  if (!child_asked("access_violation")) GTEST_SKIP() << "run by FatalPath";
  start_child_reports();
  PROGRAM_FILTER = SetUnhandledExceptionFilter(end_after_program_filter);
  ASSERT_NE(PROGRAM_FILTER, nullptr);
  *static_cast<volatile int*>(nullptr) = 1;
}
#endif

struct FatalCase {
  const char* child;     // the value of CHILD_VARIABLE
  const char* test;      // the child's test
  const char* type;      // the exception type in the report
  const char* value;     // a part of the exception's text
  const char* mechanism;
  const char* logged;    // a part of the "panic: " log line
};

class FatalPath : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalPath, IsReportedBeforeTheProcessEnds) {
  const FatalCase& c = GetParam();
  test::ScopedDataDir dir;  // the child inherits the data folder and logs into it
  test::LoopbackHttpServer server;
  os::set_env_var(DSN_VARIABLE, fmt::format("http://0123456789abcdef0123456789abcdef@127.0.0.1:{}/42", server.port()));
  os::set_env_var(CHILD_VARIABLE, c.child);
  const std::optional<int> code = test::run_this_test_exe(fmt::format("FatalChild.{}", c.test), 60s);
  os::set_env_var(CHILD_VARIABLE, "");
  os::set_env_var(DSN_VARIABLE, "");
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);

  // The child has ended: what it delivered is recorded already.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& body = requests[0].body;
  const std::size_t second = body.find('\n', body.find('\n') + 1);
  const json event = json::parse(body.substr(second + 1));
  EXPECT_EQ(event["level"], "fatal");
  EXPECT_EQ(event["release"], release_name());
  const json& e = event["exception"]["values"][0];
  EXPECT_EQ(e["type"], c.type);
  EXPECT_NE(e["value"].get<std::string>().find(c.value), std::string::npos) << e["value"];
  EXPECT_EQ(e["value"].get<std::string>().find("anna"), std::string::npos) << "scrubbed";
  EXPECT_EQ(e["mechanism"]["type"], c.mechanism);
  ASSERT_TRUE(e.contains("stacktrace"));
  const json& frames = e["stacktrace"]["frames"];
  ASSERT_GE(frames.size(), 2u);
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const json& f) { return f.contains("package") && f.contains("image_addr"); }));
  // The innermost frames lie in this test exe itself.
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const json& f) {
    return f.value("package", std::string()).find("test_reports") != std::string::npos;
  }));
  for (const json& f : frames) EXPECT_TRUE(f["instruction_addr"].get<std::string>().starts_with("0x"));

  const std::vector<std::string> log = test::log_texts();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
    return l.starts_with("panic: ") && l.find(c.logged) != std::string::npos;
  }));
}

INSTANTIATE_TEST_SUITE_P(Reports, FatalPath,
                         ::testing::Values(FatalCase{"fatal_error", "FatalError", "fatal error", "forced for the test in ~", "fatal_error",
                                                     R"(forced for the test in C:\Users\anna\x)"},
                                           FatalCase{"uncaught", "UncaughtException", "uncaught exception", "thrown for the test",
                                                     "std::set_terminate", "uncaught exception: thrown for the test"}
#ifdef _WIN32
                                           ,
                                           FatalCase{"access_violation", "AccessViolation", "EXCEPTION_ACCESS_VIOLATION", "write of 0x0",
                                                     "UnhandledExceptionFilter", "EXCEPTION_ACCESS_VIOLATION (0xc0000005)"}
#endif
                                           ),
                         [](const auto& info) { return std::string(info.param.child); });

}  // namespace
}  // namespace korvel
