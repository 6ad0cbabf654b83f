#include "update/install_win.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/os.h"
#include "core/process.h"
#include "core/text_win.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

std::string last_error_text() {
  const DWORD e = GetLastError();
  return os::error_text(e == 0 ? ERROR_GEN_FAILURE : e);
}

// Starts the program with one argument, the path as the application name and the command line
// quoted by the Windows rules; it inherits no handles.
std::optional<std::string> start_process(const std::filesystem::path& program, const std::string& arg,
                                         PROCESS_INFORMATION& out) {
  const ProcessCommand command{path_text(program), {arg}, false};
  if (const auto problem = process_command_problem(command)) return problem;
  std::wstring line = to_wide(windows_command_line(command));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &out)) {
    out = {};
    return last_error_text();
  }
  return std::nullopt;
}

}  // namespace

WinHandover::~WinHandover() {
  close_event();
  close_process();
}

std::optional<std::string> WinHandover::create_event() {
  const std::wstring name = to_wide(updated_event_name(GetCurrentProcessId()));
  event_ = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  if (event_ == nullptr) return last_error_text();
  // Someone else made it first, and may have set it already: it cannot speak for the new version.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    close_event();
    return std::string("it already exists");
  }
  return std::nullopt;
}

void WinHandover::close_event() {
  if (event_ != nullptr) CloseHandle(event_);
  event_ = nullptr;
}

void WinHandover::release_mutex() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
  mutex_ = nullptr;
}

std::optional<std::string> WinHandover::start_new(const std::filesystem::path& program, const std::string& arg) {
  close_process();
  return start_process(program, arg, process_);
}

Handover::Wait WinHandover::wait_new(std::chrono::milliseconds limit) {
  if (process_.hProcess == nullptr || event_ == nullptr) return Wait::Failed;
  const HANDLE handles[2] = {process_.hProcess, event_};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(limit.count()));
  if (r == WAIT_OBJECT_0 + 1) return Wait::Started;
  if (r != WAIT_OBJECT_0) return Wait::Failed;
  if (WaitForSingleObject(event_, 0) == WAIT_OBJECT_0) return Wait::Started;
  DWORD code = 0;
  if (GetExitCodeProcess(process_.hProcess, &code) && code == EXIT_CODE_ANOTHER_INSTANCE) return Wait::Started;
  return Wait::Failed;
}

void WinHandover::end_new(std::chrono::milliseconds limit) {
  if (process_.hProcess == nullptr) return;
  TerminateProcess(process_.hProcess, 1);
  if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    log_line(fmt::format("update: the new version did not end within {} ms", limit.count()));
  }
  close_process();
}

void WinHandover::let_new_run() { close_process(); }

std::optional<std::string> WinHandover::start_detached(const std::filesystem::path& program, const std::string& arg) {
  PROCESS_INFORMATION started{};
  if (auto e = start_process(program, arg, started)) return e;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return std::nullopt;
}

void WinHandover::close_process() {
  if (process_.hThread != nullptr) CloseHandle(process_.hThread);
  if (process_.hProcess != nullptr) CloseHandle(process_.hProcess);
  process_ = {};
}

bool install_update(UpdateHub& hub, HANDLE& mutex, std::string_view reason,
                    const std::vector<std::string>& failed_versions) {
  // A cut or unknown path would make the installer move the wrong files.
  const auto program = own_exe_path();
  if (!program) return false;
  const auto plan = plan_install(hub, *program, reason, failed_versions);
  if (!plan) return false;
  WinHandover handover(mutex);
  return install_planned(hub, *plan, system_fs(), handover);
}

}  // namespace korvel
