// Starting korvel.exe from a Windows test, as a user would, with the test's environment.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/handles_win.h"
#include "support/scoped_data_dir.h"

namespace korvel::test {

// korvel.exe beside the test exe.
std::filesystem::path korvel_exe();

// Starts korvel.exe with the arguments (none needs quoting); the process handle, empty when
// it could not be started.
UniqueHandle start_korvel(const std::wstring& args);

// A path as one command-line argument, in double quotes.
std::wstring quoted(const std::filesystem::path& path);

// The same for a copy of the program elsewhere.
UniqueHandle start_program(const std::filesystem::path& exe, const std::wstring& args);

// The exit code, or nothing when the process is still running after the bound.
std::optional<DWORD> wait_exit(const UniqueHandle& process, DWORD bound_ms);

// Runs korvel.exe with the arguments to its end: the exit code, or nothing when it did not start
// or still ran after the bound (it is ended then).
std::optional<DWORD> run_korvel_to_end(const std::wstring& args, DWORD bound_ms);

// The screenshot modes' tests: a data folder of the test's own, korvel.exe run in it to its end
// within the bound, and the paths of the pictures it is asked to write there.
class ShotRun : public ::testing::Test {
 protected:
  static constexpr DWORD BOUND_MS = 30000;
  std::optional<DWORD> run(const std::wstring& args) { return run_korvel_to_end(args, BOUND_MS); }
  std::filesystem::path out(std::string_view name) const { return dir_.base() / name; }
  ScopedDataDir dir_;
};

// Ends the started program when the scope ends while it still runs, so that a failed test step
// cannot leave it holding the single-instance mutex.
struct EndIfRunning {
  HANDLE process = nullptr;
  ~EndIfRunning();
};

// A korvel.exe that runs as the instance, with its tray window; ended when the scope ends
// while it still runs.
struct TrayApp {
  UniqueHandle process;
  DWORD pid = 0;
  HWND tray = nullptr;
  EndIfRunning stop;  // declared last: it ends the process before the handle closes
};

// Starts korvel.exe with the arguments into `app` and waits, within the bound, for its tray
// window; the failure says which of the two did not come. The bounds of these waits only fail
// what never comes: a new Wine process takes seconds to its tray window on a busy machine.
::testing::AssertionResult start_with_tray(TrayApp& app, const std::wstring& args,
                                           std::chrono::milliseconds bound = std::chrono::seconds(60));

// The same for a copy of the program elsewhere (an install folder the test may change).
::testing::AssertionResult start_with_tray(TrayApp& app, const std::filesystem::path& exe, const std::wstring& args,
                                           std::chrono::milliseconds bound = std::chrono::seconds(60));

// Opens the tray menu through the tray icon's callback message and presses the keys once the
// menu is up with Korvel in the foreground (keys go to the foreground thread), then waits for
// the menu to close.
::testing::AssertionResult choose_from_tray_menu(const TrayApp& app, const std::vector<WORD>& keys,
                                                 std::chrono::milliseconds bound = std::chrono::seconds(60));

}  // namespace korvel::test
