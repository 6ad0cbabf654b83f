/*
 * Carries the hand-over out with Win32 handles. install_update settles the program path and the
 * plan before a WinHandover exists, so an early refusal leaves the caller's mutex alone. The event
 * has to be created before the new process starts, because wait_new fails unless it holds both
 * handles. The process handle is kept from start_new until end_new or let_new_run drops it.
 */
#include "update/install_win.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/os.h"
#include "core/process.h"
#include "core/text_win.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

// Call it straight after the failed call, before another one overwrites the code. A code of 0
// would read as success, so a general failure is reported instead.
std::string last_error_text() {
  const DWORD e = GetLastError();
  return os::error_text(e == 0 ? ERROR_GEN_FAILURE : e);
}

// Starts the program with one argument, the path as the application name and the command line
// quoted by the Windows rules; it inherits no handles.
std::optional<std::string> start_process(const std::filesystem::path& program, const std::string& arg,
                                         ProcessHandles& out) {
  const ProcessCommand command{path_text(program), {arg}, false};
  if (const auto problem = process_command_problem(command)) return problem;
  // CreateProcessW may write into the command line, so it gets a modifiable buffer.
  std::wstring line = to_wide(windows_command_line(command));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    return last_error_text();
  }
  out = ProcessHandles(started);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WinHandover::create_event() {
  const std::wstring name = to_wide(updated_event_name(GetCurrentProcessId()));
  // Manual reset: a wait that sees the event set does not clear it, so wait_new can test it again.
  event_.reset(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
  if (event_ == nullptr) return last_error_text();
  // Someone else made it first, and may have set it already: it cannot speak for the new version.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    close_event();
    return std::string("it already exists");
  }
  return std::nullopt;
}

void WinHandover::close_event() { event_.reset(); }

void WinHandover::release_mutex() { mutex_.reset(); }

std::optional<std::string> WinHandover::start_new(const std::filesystem::path& program, const std::string& arg) {
  // After a failed start no earlier process is left for wait_new to watch.
  process_ = {};
  return start_process(program, arg, process_);
}

Handover::Wait WinHandover::wait_new(std::chrono::milliseconds limit) {
  const HANDLE process = process_.process.get();
  if (process == nullptr || event_ == nullptr) return Wait::Failed;
  const HANDLE handles[2] = {process, event_.get()};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(limit.count()));
  if (r == WAIT_OBJECT_0 + 1) return Wait::Started;
  if (r != WAIT_OBJECT_0) return Wait::Failed;
  // With both handles signalled the wait reports the lower index, the process. A new version that
  // set the event and ended at once has still started, so the event is asked again.
  if (WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0) return Wait::Started;
  DWORD code = 0;
  if (GetExitCodeProcess(process, &code) && code == EXIT_CODE_ANOTHER_INSTANCE) return Wait::Started;
  return Wait::Failed;
}

void WinHandover::end_new(std::chrono::milliseconds limit) {
  const HANDLE process = process_.process.get();
  if (process == nullptr) return;
  TerminateProcess(process, 1);
  // TerminateProcess returns before the process is gone.
  if (WaitForSingleObject(process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    log_line(fmt::format("update: the new version did not end within {} ms", limit.count()));
  }
  process_ = {};
}

void WinHandover::let_new_run() { process_ = {}; }

std::optional<std::string> WinHandover::start_detached(const std::filesystem::path& program, const std::string& arg) {
  // Closing these handles on return does not end the started process.
  ProcessHandles started;
  return start_process(program, arg, started);
}

bool install_update(UpdateHub& hub, UniqueHandle& mutex, std::string_view reason,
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
