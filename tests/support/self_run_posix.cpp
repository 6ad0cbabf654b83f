/*
 * Forks, starts the same exe in the child and polls for its end every 10 ms until the bound has
 * passed.
 */
#include "support/self_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace korvel::test {

std::optional<int> run_this_test_exe(const std::string& gtest_filter, std::chrono::milliseconds bound) {
  const std::string filter = "--gtest_filter=" + gtest_filter;
  char exe[4096] = {};
  // readlink adds no NUL, so the last byte of the zeroed buffer is left free for it.
  if (readlink("/proc/self/exe", exe, sizeof(exe) - 1) <= 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    char* const argv[] = {exe, const_cast<char*>(filter.c_str()), nullptr};
    execv(exe, argv);
    // Reached only when execv fails; _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child so that no zombie stays behind.
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace korvel::test
