// Starting korvel.exe from a Windows test, as a user would, with the test's environment.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "win/handles_win.h"

namespace korvel::test {

// korvel.exe beside the test exe.
std::filesystem::path korvel_exe();

// Starts korvel.exe with the arguments (none needs quoting); the process handle, empty when
// it could not be started.
UniqueHandle start_korvel(const std::wstring& args);

// The exit code, or nothing when the process is still running after the bound.
std::optional<DWORD> wait_exit(const UniqueHandle& process, DWORD bound_ms);

// Ends the started program when the scope ends while it still runs, so that a failed test step
// cannot leave it holding the single-instance mutex.
struct EndIfRunning {
  HANDLE process = nullptr;
  ~EndIfRunning();
};

}  // namespace korvel::test
