#include "core/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/text.h"
#include "support/helper_exe.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

struct QuoteCase {
  const char* arg;
  const char* quoted;
};

TEST(ProcessCommandLine, QuotesByTheWindowsRules) {
  const QuoteCase cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"with space", "\"with space\""},
      {"trail\\", "trail\\"},                                   // no blank: backslashes stay
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},  // the one before the quote doubles
      {"a\\\\b c", "\"a\\\\b c\""},                            // inner backslashes stay single
      {"\\n%{http_code}", "\\n%{http_code}"},
      {"Korvel/2.0.0 (windows-x64)", "\"Korvel/2.0.0 (windows-x64)\""},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;

  const ProcessCommand command{"C:\\probe dir\\proc child.exe", {"-w", "\\n%{http_code}", "trail\\", ""}, true};
  EXPECT_EQ(windows_command_line(command), "\"C:\\probe dir\\proc child.exe\" -w \\n%{http_code} trail\\ \"\"");
}

TEST(ProcessCommandLine, RefusesWhatCouldSplitOrEndAnArgument) {
  const std::string with_nul("a\0b", 3);
  const std::pair<std::string, const char*> bad[] = {
      {"a\"b", "double quote"}, {"a\nb", "control"},  {"a\rb", "control"},   {"a\tb", "control"},
      {with_nul, "control"},    {"a\x7f", "control"}, {"\xff\xfe", "UTF-8"}, {"\xc3", "UTF-8"},
  };
  for (const auto& [arg, why] : bad) {
    const auto problem = process_argument_problem(arg);
    ASSERT_TRUE(problem.has_value()) << arg;
    EXPECT_THAT(*problem, HasSubstr(why)) << arg;
    const ProcessResult r = run_and_capture({test::helper_exe("process_child"), {"args", "fine", arg}, true}, 5s);
    EXPECT_EQ(r.status, ProcessStatus::Refused);
    EXPECT_THAT(r.error, HasSubstr("argument 3"));
  }
  EXPECT_EQ(process_argument_problem("S%C3%A3o%20Paulo Львів"), std::nullopt);
  EXPECT_EQ(process_command_problem({"C:\\a\"b.exe", {}, true}).value_or(""), "the program path holds a double quote");
}

// Lines of a child's standard output, without the carriage returns of a Windows text stream.
std::vector<std::string> output_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : out) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return lines;
}

TEST(ProcessRun, ArgumentsArriveAsTheyWereGiven) {
  const std::vector<std::string> args = {"plain", "with space", "trail\\", "dir with space\\", "",
                                         "\\n%{http_code}", "=https", "a\\\\b", "%PATH%", "x^&y|z"};
  ProcessCommand command{test::helper_exe("process_child"), {"args"}, true};
  command.args.insert(command.args.end(), args.begin(), args.end());
  const ProcessResult r = run_and_capture(command, 20s);
  ASSERT_EQ(r.status, ProcessStatus::Exited) << r.error;
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_EQ(output_lines(r.out), args);
  EXPECT_EQ(r.err, "");
}

TEST(ProcessRun, BothOutputsAreReadInFull) {
  // Far more than a pipe holds: a runner that drained one pipe after the other would stall.
  constexpr std::size_t SIZE = 3 * 1024 * 1024;
  const ProcessResult r = run_and_capture({test::helper_exe("process_child"), {"flood", std::to_string(SIZE), "exit", "77"}, true}, 60s);
  ASSERT_EQ(r.status, ProcessStatus::Exited) << r.error;
  EXPECT_EQ(r.exit_code, 77u);
  EXPECT_EQ(r.out.size(), SIZE);
  EXPECT_EQ(r.err.size(), SIZE);
}

TEST(ProcessRun, TheTimeLimitEndsTheProgram) {
  const test::ScopedDataDir dir;
  const std::string written = path_text(dir.base() / "written");
  // A busy machine can take longer than the limit to start the child: the limit grows until the
  // child has written its output before it was ended, which is what the test is about.
  for (const auto limit : {500ms, 2000ms, 8000ms}) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = run_and_capture({test::helper_exe("process_child"), {"flood", "10", "touch", written, "sleep", "60000"}, true}, limit);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, ProcessStatus::TimedOut);
    EXPECT_THAT(r.error, HasSubstr(std::to_string(limit.count()) + " ms"));
    // Ending and reaping the child takes milliseconds, under a second on a slow machine busy on
    // every core; without the limit the child would sleep its minute.
    EXPECT_LT(took, limit + 10s) << "the run took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                 << " ms against a limit of " << limit.count() << " ms";
    EXPECT_GE(took, limit - 50ms);
    if (std::filesystem::exists(written)) {
      EXPECT_EQ(r.out, std::string(10, 'x'));  // what came before the end is kept
      return;
    }
  }
  ADD_FAILURE() << "the child never wrote its output within 8 s";
}

TEST(ProcessRun, OutputPastItsLimitEndsTheProgram) {
  ProcessCommand command{test::helper_exe("process_child"), {"flood", std::to_string(8 * 1024 * 1024), "sleep", "60000"}, true};
  command.out_limit = 65536;
  const ProcessResult r = run_and_capture(command, 60s);
  EXPECT_EQ(r.status, ProcessStatus::OutputTooLong);
  EXPECT_EQ(r.out.size(), 65537u);
  EXPECT_THAT(r.error, HasSubstr("65536"));
  // Up to the limit is fine.
  command.args = {"flood", "65536", "exit", "0"};
  EXPECT_EQ(run_and_capture(command, 60s).status, ProcessStatus::Exited);
}

TEST(ProcessRun, AnOutputFilePastItsLimitEndsTheProgram) {
  // A program that writes its output to a file and ignores the size it was given (an older
  // curl with an answer of unknown length) would fill the disk until its time limit.
  const test::ScopedDataDir dir;
  const std::filesystem::path out = dir.base() / "download.part";
  // A gigabyte: far more than a 20 ms look at the file lets through, and an end by itself when
  // nothing watches.
  ProcessCommand command{test::helper_exe("process_child"), {"fill", path_text(out), std::to_string(1 << 30)}, true};
  command.out_file = WatchedFile{out, 65536};
  const ProcessResult r = run_and_capture(command, 60s);
  EXPECT_EQ(r.status, ProcessStatus::OutputTooLong);
  EXPECT_EQ(r.error, "its output file grew past 65536 bytes, so it was ended");
  // Up to the limit is fine.
  std::filesystem::remove(out);
  command.args = {"fill", path_text(out), "65536", "exit", "0"};
  const ProcessResult whole = run_and_capture(command, 60s);
  EXPECT_EQ(whole.status, ProcessStatus::Exited);
  EXPECT_EQ(std::filesystem::file_size(out), 65536u);
}

TEST(ProcessRun, ACancelEndsTheRunAtOnceAndEveryLaterOne) {
  ProcessCancel cancel;
  const std::string child = test::helper_exe("process_child");
  EXPECT_EQ(run_and_capture({child, {"exit", "3"}, true}, 20s, &cancel).exit_code, 3u);  // not cancelled yet

  const test::ScopedDataDir dir;
  const std::filesystem::path written = dir.base() / "written";
  // Cancelled once the child has written, however long a busy machine takes to start it.
  std::thread canceller([&] {
    for (int i = 0; i < 3000 && !std::filesystem::exists(written); ++i) std::this_thread::sleep_for(10ms);
    cancel.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = run_and_capture({child, {"flood", "10", "touch", path_text(written), "sleep", "60000"}, true}, 60s, &cancel);
  const auto took = std::chrono::steady_clock::now() - start;
  canceller.join();
  EXPECT_EQ(r.status, ProcessStatus::Cancelled);
  EXPECT_EQ(r.out, std::string(10, 'x'));
  // The cancel ends the run within milliseconds of the child's write (up to 30 s of which a busy
  // machine may spend starting it); without the cancel the run would wait out its minute.
  EXPECT_LT(took, 45s) << "the cancelled run took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                       << " ms against a limit of 60 s";
  EXPECT_TRUE(cancel.cancelled());
  EXPECT_EQ(run_and_capture({child, {"exit", "0"}, true}, 20s, &cancel).status, ProcessStatus::Cancelled);
}

// A run asked for once the cancel came (the worker's stop at shutdown) starts nothing: a
// program started and ended at once could still have done its first steps.
TEST(ProcessRun, ARunAskedForAfterItsCancelStartsNothingAndSaysSo) {
  ProcessCancel cancel;
  cancel.cancel();
  const test::ScopedDataDir dir;
  const std::filesystem::path written = dir.base() / "written";
  const ProcessResult r =
      run_and_capture({test::helper_exe("process_child"), {"touch", path_text(written), "exit", "0"}, true}, 20s, &cancel);
  EXPECT_EQ(r.status, ProcessStatus::Cancelled);
  EXPECT_EQ(r.error, "cancelled before it started");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(written));
}

TEST(ProcessRun, AMissingProgramIsNotStarted) {
  const ProcessResult r = run_and_capture({test::helper_exe("no_such_program"), {}, true}, 5s);
  EXPECT_EQ(r.status, ProcessStatus::NotStarted);
  EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace korvel
