/*
 * Runs a checked command with posix_spawn, its two outputs going into pipes that are read here by
 * poll. run_checked first drains both pipes and then reaps the child, both against one deadline.
 * Whatever stops either step leads to the same path: kill, reap, a short second drain, then the
 * choice of status. A cancel is a byte left unread in a pipe, so polling can notice it at any step
 * without using it up.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "core/os.h"
#include "core/process.h"

extern char** environ;

namespace korvel {
namespace {

using Clock = std::chrono::steady_clock;

// After the kill, how long the child gets to be reaped.
constexpr std::chrono::milliseconds END_WAIT{5000};

// Owns one descriptor and closes it once. -1 means closed, which drain also takes as the sign that
// this output has ended.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

std::string call_failed(const char* call, int code) { return std::string(call) + " failed: " + std::strerror(code); }

// Rounded up, so that 0.4 ms left waits 1 ms; rounded down it would be 0, and drain would report a
// timeout before the deadline.
int ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Only asks, with no wait and no read, so the answer for a cancel pipe stays the same however
// often it is asked.
bool readable(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

int cancel_fd(const ProcessCancel* cancel) { return cancel == nullptr ? -1 : static_cast<int>(cancel->waitable()); }

enum class Drain { Ended, TimedOut, Cancelled, TooLong };

// Reads both pipes until both have ended, the deadline passed, the cancel's pipe became
// readable (cancel -1: none), the standard output passed its limit (0: none) or the command's
// output file its own (looked at every FILE_WATCH_INTERVAL).
Drain drain(Fd& out, Fd& err, std::string& out_text, std::string& err_text, Clock::time_point deadline, int cancel,
            const ProcessCommand* command = nullptr) {
  char buf[65536];
  const std::size_t out_limit = command != nullptr ? command->out_limit : 0;
  const bool watch = command != nullptr && command->out_file.has_value();
  while (out.fd >= 0 || err.fd >= 0) {
    // Checked before each poll, so one read of up to 65536 bytes may carry the text past the limit
    // before this stops it; run_checked cuts the excess.
    if (out_limit != 0 && out_text.size() > out_limit) return Drain::TooLong;
    if (watch && process_detail::out_file_too_long(*command)) return Drain::TooLong;
    // poll skips a negative descriptor and leaves its revents 0, so an ended output or an absent
    // cancel needs no special case.
    pollfd fds[3] = {{out.fd, POLLIN, 0}, {err.fd, POLLIN, 0}, {cancel, POLLIN, 0}};
    int wait_ms = ms_until(deadline);
    if (watch) wait_ms = std::min(wait_ms, static_cast<int>(FILE_WATCH_INTERVAL.count()));
    const int n = poll(fds, 3, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    // With a watched file the poll wakes at least every 20 ms; before the deadline that only means
    // another look at the file.
    if (n == 0 && watch && Clock::now() < deadline) continue;
    if (n <= 0) return Drain::TimedOut;
    if (fds[2].revents != 0) return Drain::Cancelled;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, since the end of a pipe may show as POLLHUP without POLLIN. The
      // read then returns 0 and the descriptor is closed.
      if (fds[i].revents == 0) continue;
      Fd& fd = i == 0 ? out : err;
      const ssize_t got = read(fd.fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? out_text : err_text).append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fd.reset();
      }
    }
  }
  return Drain::Ended;
}

// Reaps the child within the deadline; its wait status, or nothing (also when the cancel's
// pipe became readable).
std::optional<int> reap(pid_t pid, Clock::time_point deadline, int cancel = -1) {
  while (true) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline || readable(cancel)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

ProcessCancel::ProcessCancel() {
  int fds[2];
  // Close-on-exec keeps the pipe out of started programs, and non-blocking means cancel() cannot
  // hang in its write.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    waitable_ = fds[0];
    signal_ = fds[1];
  }
}

ProcessCancel::~ProcessCancel() {
  if (waitable_ >= 0) close(static_cast<int>(waitable_));
  if (signal_ >= 0) close(static_cast<int>(signal_));
}

void ProcessCancel::cancel() {
  // One byte that is never read keeps the pipe readable for good.
  const char byte = 'x';
  if (signal_ >= 0 && !cancelled()) (void)!write(static_cast<int>(signal_), &byte, 1);
}

bool ProcessCancel::cancelled() const { return readable(static_cast<int>(waitable_)); }

ProcessResult process_detail::run_checked(const ProcessCommand& command, std::chrono::milliseconds limit,
                                          const ProcessCancel* cancel) {
  ProcessResult result;
  // Taken before the pipes are made, so that starting, reading and reaping share the one limit.
  // The returns before the child runs leave the status at its default, NotStarted.
  const Clock::time_point deadline = Clock::now() + limit;

  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    result.error = call_failed("pipe2", errno);
    return result;
  }
  // The first pair gets its owners before the second pipe is made, so a failure there closes it.
  Fd out_read, out_write, err_read, err_write;
  out_read.fd = out_pipe[0];
  out_write.fd = out_pipe[1];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.error = call_failed("pipe2", errno);
    return result;
  }
  err_read.fd = err_pipe[0];
  err_write.fd = err_pipe[1];

  // Only the three standard descriptors reach the child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 gives the child copies without the close-on-exec flag. Closing from 3 upwards must come
  // last, as it also closes the originals.
  posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.fd, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself and does not report through errno. The path is
  // used as given, with no search of PATH.
  const int spawned = posix_spawn(&pid, command.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.error = os::error_text(static_cast<std::uint32_t>(spawned));
    return result;
  }
  // While this process held a write end, the pipes would never report their end and drain would
  // run to the deadline.
  out_write.reset();
  err_write.reset();

  const int cancel_on = cancel_fd(cancel);
  const Drain drained = drain(out_read, err_read, result.out, result.err, deadline, cancel_on, &command);
  // The end of both outputs is not the end of the child, which may close them and run on, so the
  // reaping has the rest of the limit and heeds the cancel too.
  std::optional<int> status = drained == Drain::Ended ? reap(pid, deadline, cancel_on) : std::nullopt;
  if (status) {
    result.status = ProcessStatus::Exited;
    // A child ended by a signal reads as 128 plus the signal, as shells show it.
    result.exit_code = WIFEXITED(*status) ? static_cast<std::uint32_t>(WEXITSTATUS(*status))
                                          : 128u + static_cast<std::uint32_t>(WTERMSIG(*status));
    return result;
  }
  kill(pid, SIGKILL);
  // Given its own 5000 ms, as the command's deadline may already have passed.
  const bool ended = reap(pid, Clock::now() + END_WAIT).has_value();
  // Collects what was still in the pipes. The wait is bounded because a process the child started
  // may hold a write end open; with 0 ms only what is ready is taken.
  drain(out_read, err_read, result.out, result.err, Clock::now() + std::chrono::milliseconds(ended ? 200 : 0), -1);
  if (drained == Drain::TooLong) {
    // With a limit of 1000 at most 1001 bytes stay, the extra one showing that it was passed. The
    // min keeps a shorter text from being padded when the file was the cause.
    if (command.out_limit != 0) result.out.resize(std::min(result.out.size(), command.out_limit + 1));
    result.status = ProcessStatus::OutputTooLong;
    result.error = process_detail::too_long_text(command);
    return result;
  }
  // The pipe is asked again because reap returns nothing both for a cancel and for a passed
  // deadline.
  if (readable(cancel_on)) {
    result.status = ProcessStatus::Cancelled;
    result.error = "cancelled, so it was ended";
    return result;
  }
  result.status = ProcessStatus::TimedOut;
  result.error = process_detail::time_limit_text(limit, ended, END_WAIT);
  return result;
}

std::string system_program(std::string_view name) { return "/usr/bin/" + std::string(name); }

}  // namespace korvel
