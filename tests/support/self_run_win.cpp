/*
 * Starts the same exe as a child process and waits on its handle for at most the bound.
 */
#include "support/self_run.h"

#include <windows.h>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/text.h"

namespace korvel::test {

std::optional<int> run_this_test_exe(const std::string& gtest_filter, std::chrono::milliseconds bound) {
  wchar_t exe[MAX_PATH];
  if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0) return std::nullopt;
  // The exe is passed separately, so "self" only fills the place of argv[0]. CreateProcessW may
  // write into the command line, which is why it is a string of its own.
  std::u16string line = wide(fmt::format("self --gtest_filter={}", gtest_filter));
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return std::nullopt;
  }
  const UniqueHandle process(pi.hProcess);
  const UniqueHandle thread(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    // TerminateProcess returns before the process is gone.
    WaitForSingleObject(pi.hProcess, 5000);
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return static_cast<int>(code);
}

}  // namespace korvel::test
