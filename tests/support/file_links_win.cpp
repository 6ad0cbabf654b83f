#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "core/os.h"
#include "core/text.h"
#include "support/file_links.h"

namespace korvel::test {
namespace {

std::atomic<int> RUNS{0};

// Wine's own conversion of a Windows path to the Unix one; nothing outside Wine.
std::optional<std::string> unix_path(const std::filesystem::path& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) return std::nullopt;
  char* p = to_unix(std::filesystem::absolute(path).c_str());
  if (p == nullptr) return std::nullopt;
  std::string out(p);
  HeapFree(GetProcessHeap(), 0, p);
  return out;
}

// Runs a command of the Unix shell to its end: its exit status. Wine starts Unix programs but
// hands back no process to wait for, so the shell writes the status to a file of its own.
std::optional<int> run_shell(const std::string& command) {
  const std::filesystem::path done = os::temp_dir() / fmt::format("korvel-unix-{}-{}.done", GetCurrentProcessId(), RUNS++);
  const std::optional<std::string> done_unix = unix_path(done);
  if (!done_unix) return std::nullopt;
  const std::string script = fmt::format("{}; echo $? > '{}.part' && mv '{}.part' '{}'", command, *done_unix, *done_unix, *done_unix);
  std::wstring line = L"sh -c \"" + text_path(script).wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return std::nullopt;
  // For a Unix program Wine leaves no process handle, and the thread handle field holds no
  // handle of its own: closing it would close one of this process's.
  if (pi.hProcess != nullptr) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // Ends as soon as the status is there; the bound only fails a shell that never ran.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(done)) {
    if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int status = -1;
  std::ifstream(done) >> status;
  std::error_code ec;
  std::filesystem::remove(done, ec);
  return status;
}

}  // namespace

::testing::AssertionResult make_link(const std::filesystem::path& link, const std::filesystem::path& target) {
  const std::optional<std::string> from = unix_path(link);
  const std::optional<std::string> to = unix_path(target);
  if (!from || !to) return ::testing::AssertionFailure() << "no Unix path for " << link << " or " << target << " (not Wine?)";
  if (run_shell(fmt::format("ln -s -- '{}' '{}'", *to, *from)) != 0) {
    return ::testing::AssertionFailure() << "ln -s did not make " << *from;
  }
  return ::testing::AssertionSuccess();
}

bool is_link(const std::filesystem::path& path) {
  const std::optional<std::string> p = unix_path(path);
  return p && run_shell(fmt::format("test -L '{}'", *p)) == 0;
}

::testing::AssertionResult remove_link(const std::filesystem::path& path) {
  const std::optional<std::string> p = unix_path(path);
  if (!p) return ::testing::AssertionFailure() << "no Unix path for " << path << " (not Wine?)";
  if (run_shell(fmt::format("rm -f -- '{}'", *p)) != 0) return ::testing::AssertionFailure() << "rm did not remove " << *p;
  return ::testing::AssertionSuccess();
}

}  // namespace korvel::test
