// The one way the program starts another program and waits for it: the command is checked and
// quoted by the Windows rules, both outputs are read in full while the child runs (so neither
// pipe can fill up and stall it), and the wait has a bound after which the child is ended.
// Windows: process_win.cpp; the native build (tests): process_posix.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// A file the program writes its output to, and the most it may hold: the run looks at its size
// every FILE_WATCH_INTERVAL and ends the program once it holds more, so a program that
// ignores a size it was given (an older curl with an answer of unknown length) cannot fill the
// disk for the whole of its time limit.
struct WatchedFile {
  std::filesystem::path path;
  std::uint64_t limit = 0;
};

constexpr std::chrono::milliseconds FILE_WATCH_INTERVAL{20};

struct ProcessCommand {
  std::string program;            // full path of the program (UTF-8), passed as the application name
  std::vector<std::string> args;  // UTF-8 arguments after the program name
  bool no_window = true;          // start without a console window (CREATE_NO_WINDOW)
  std::size_t out_limit = 0;      // when not 0: more standard output than this ends the program
  std::optional<WatchedFile> out_file;  // when set: a larger file ends the program
};

enum class ProcessStatus : std::uint8_t {
  Exited,      // the program ran to its end: exit_code, out and err are complete
  Refused,     // the command was not started: an argument holds a quote or a control character
  NotStarted,  // the system could not start it; error holds the system's text
  TimedOut,    // the time limit passed: the program was ended; out and err hold what came
  Failed,      // reading its output or waiting for it failed; error says which call
  Cancelled,   // the run was cancelled (ProcessCancel): the program was ended
  OutputTooLong,  // its standard output passed out_limit, or its out_file its limit: the
                  // program was ended; out holds what came until then, cut to out_limit + 1 bytes
};

struct ProcessResult {
  ProcessStatus status = ProcessStatus::NotStarted;
  std::uint32_t exit_code = 0;  // when Exited
  std::string out;              // standard output, the bytes as written
  std::string err;              // standard error, the bytes as written
  std::string error;            // when not Exited: what went wrong, in plain words
  bool exited() const { return status == ProcessStatus::Exited; }
};

// Why an argument (or the program path) cannot be passed: a double quote, a control character
// (U+0000 to U+001F, U+007F) or bytes that are not UTF-8. Nothing when it is fine. Refusing
// these keeps outside text from splitting into further arguments or ending a quoted one.
std::optional<std::string> process_argument_problem(std::string_view arg);

// The first problem of the program path or of an argument, naming which one ("argument 3
// holds a double quote"); nothing when the command can be started.
std::optional<std::string> process_command_problem(const ProcessCommand& command);

// One argument as the Windows rules (CommandLineToArgvW and the C runtime) read it back:
// as it stands when it holds no blank or tab and is not empty, else in double quotes with the
// backslashes that end it doubled. The argument must have passed process_argument_problem.
std::string quote_windows_argument(std::string_view arg);

// The whole command line: the program in quotes, then each argument after one blank.
std::string windows_command_line(const ProcessCommand& command);

// Lets another thread end the runs given it early, so that a worker told to stop at shutdown
// need not wait out a long download. Once cancelled it stays so: each later run given it ends
// at once. Outlives the runs given it.
class ProcessCancel {
 public:
  ProcessCancel();
  ~ProcessCancel();
  ProcessCancel(const ProcessCancel&) = delete;
  ProcessCancel& operator=(const ProcessCancel&) = delete;

  void cancel();
  bool cancelled() const;
  // What a run waits on beside its pipes: an event handle on Windows, the read end of a pipe
  // that becomes readable natively.
  std::intptr_t waitable() const { return waitable_; }

 private:
  std::intptr_t waitable_ = -1;
  std::intptr_t signal_ = -1;  // natively the pipe's write end
};

// Runs the command, reads both outputs to their end and waits for it, all within the limit.
// Nothing is written to its standard input (it reads an empty input). Only the three standard
// handles are passed to the child. A cancel ends the run early (Cancelled). On Windows the
// child runs in a job that ends it with the run, and with this process however that ends, so
// no child outlives the program; one that cannot be put in the job is ended unstarted.
ProcessResult run_and_capture(const ProcessCommand& command, std::chrono::milliseconds limit,
                              const ProcessCancel* cancel = nullptr);

// For process_win.cpp and process_posix.cpp: the run itself, of a command already checked, and
// the text of a run ended at its time limit.
namespace process_detail {
ProcessResult run_checked(const ProcessCommand& command, std::chrono::milliseconds limit, const ProcessCancel* cancel);
std::string time_limit_text(std::chrono::milliseconds limit, bool ended, std::chrono::milliseconds end_wait);
// Whether the command's out_file holds more than its limit.
bool out_file_too_long(const ProcessCommand& command);
std::string too_long_text(const ProcessCommand& command);
}  // namespace process_detail

// A program of the system by its base name: on Windows the System32 folder's "<name>.exe"
// (from the system, not from an environment variable that anyone could set), natively
// "/usr/bin/<name>".
std::string system_program(std::string_view name);

}  // namespace korvel
