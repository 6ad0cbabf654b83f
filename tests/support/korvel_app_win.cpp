/*
 * Starts programs for the tests, waits for them within bounds and drives the tray menu. The start
 * functions end in start_program, which hands back an owned process handle; wait_exit reads the
 * result, and EndIfRunning borrows the same handle to end what still runs. A TrayApp has to be
 * filled by start_with_tray before choose_from_tray_menu can use its pid and tray window.
 */
#include "support/korvel_app_win.h"

#include <thread>

#include "support/desktop_win.h"
#include "support/input_win.h"

namespace korvel::test {

std::filesystem::path korvel_exe() {
  wchar_t buf[MAX_PATH];
  // A null module means the running test exe, whose folder also holds korvel.exe.
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::filesystem::path(std::wstring(buf, n)).parent_path() / L"korvel.exe";
}

UniqueHandle start_korvel(const std::wstring& args) { return start_program(korvel_exe(), args); }

std::wstring quoted(const std::filesystem::path& path) { return L"\"" + path.wstring() + L"\""; }

UniqueHandle start_program(const std::filesystem::path& exe, const std::wstring& args) {
  // CreateProcessW may write into the command line, so it gets a string of its own. The exe path
  // is quoted so that spaces in it do not split the first argument.
  std::wstring command = L"\"" + exe.wstring() + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return UniqueHandle();
  }
  // Only the process handle goes to the caller; the thread handle is a separate one and would
  // leak.
  CloseHandle(pi.hThread);
  return UniqueHandle(pi.hProcess);
}

std::optional<DWORD> wait_exit(const UniqueHandle& process, DWORD bound_ms) {
  // A timeout and a failed wait both give nothing, and the process is left running: ending it is
  // up to the caller.
  if (WaitForSingleObject(process.get(), bound_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

EndIfRunning::~EndIfRunning() {
  // A wait of 0 ms only asks for the state: WAIT_TIMEOUT means still running. A process that has
  // already ended keeps its own exit code.
  if (process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
}

std::optional<DWORD> run_korvel_to_end(const std::wstring& args, DWORD bound_ms) {
  const UniqueHandle app = start_korvel(args);
  if (!app) return std::nullopt;
  // Declared after app, so it is destroyed first, while the handle it borrows is still open.
  const EndIfRunning end{app.get()};
  return wait_exit(app, bound_ms);
}

::testing::AssertionResult start_with_tray(TrayApp& app, const std::wstring& args, std::chrono::milliseconds bound) {
  return start_with_tray(app, korvel_exe(), args, bound);
}

::testing::AssertionResult start_with_tray(TrayApp& app, const std::filesystem::path& exe, const std::wstring& args,
                                           std::chrono::milliseconds bound) {
  app.process = start_program(exe, args);
  if (!app.process) return ::testing::AssertionFailure() << "korvel.exe did not start: " << GetLastError();
  // Set before the wait below, so a program whose tray window never comes is still ended with the
  // caller's TrayApp.
  app.stop.process = app.process.get();
  app.pid = GetProcessId(app.process.get());
  return wait_for("Korvel's tray window", [&] {
    const std::vector<HWND> trays = process_windows(app.pid, L"KorvelTray");
    app.tray = trays.empty() ? nullptr : trays.front();
    return app.tray != nullptr;
  }, bound);
}

::testing::AssertionResult choose_from_tray_menu(const TrayApp& app, const std::vector<WORD>& keys,
                                                 std::chrono::milliseconds bound) {
  constexpr UINT WM_TRAY_ICON = WM_APP + 1;
  // Posted rather than sent, so this call returns at once and the wait below can watch for the
  // menu. The last parameter carries the mouse message, as in a tray icon's callback.
  PostMessageW(app.tray, WM_TRAY_ICON, 1, WM_RBUTTONUP);
  if (auto up = wait_for("Korvel's tray menu with Korvel in the foreground", [&] {
        return process_popup_menu(app.pid) != nullptr && window_process(GetForegroundWindow()) == app.pid;
      }, bound); !up) {
    return up;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const WORD k : keys) send_key(k);
  return wait_for("Korvel's tray menu to close after the keys", [&] { return process_popup_menu(app.pid) == nullptr; },
                  bound);
}

}  // namespace korvel::test
