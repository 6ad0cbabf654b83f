#include <windows.h>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/os.h"
#include "core/process.h"
#include "core/text_win.h"

namespace korvel {
namespace {

using Clock = std::chrono::steady_clock;

// After TerminateProcess, how long the process and the cancelled reads get to finish.
constexpr DWORD END_WAIT_MS = 5000;
constexpr DWORD READ_CHUNK = 64 * 1024;

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr) CloseHandle(h);
    h = nullptr;
  }
  void assign(HANDLE handle) {
    reset();
    h = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }
  explicit operator bool() const { return h != nullptr; }
};

std::string system_error(DWORD code) {
  std::string text = os::error_text(code);
  if (text.empty()) text = fmt::format("system error {}", code);
  return text;
}

std::string call_failed(const char* call, DWORD code) { return fmt::format("{} failed: {}", call, system_error(code)); }

// One output of the child: the overlapped end we read, the child's end it writes, and the
// read under way. Kept on the heap so that a read the system would not cancel in time can be
// left to it without writing into freed memory.
struct OutputPipe {
  Handle read;
  Handle write;
  Handle event;
  OVERLAPPED ov{};
  bool pending = false;  // a read is under way
  bool open = true;      // the child may still write
  DWORD failure = 0;     // a read error other than the end of the pipe
  std::string* sink = nullptr;
  std::size_t limit = 0;  // 0: none
  char buf[READ_CHUNK];
};

// An anonymous pipe cannot be read with a time limit, so each output is a named pipe of a
// name no one else holds (first instance only, local clients only).
DWORD make_pipe(OutputPipe& p, const char* which) {
  const std::wstring name = fmt::format(L"\\\\.\\pipe\\korvel-{}-{}-{}-{}", GetCurrentProcessId(),
                                        GetCurrentThreadId(), reinterpret_cast<std::uintptr_t>(&p),
                                        std::wstring(which, which + std::char_traits<char>::length(which)));
  p.read.assign(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, READ_CHUNK, 0, nullptr));
  if (!p.read) return GetLastError();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  p.write.assign(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!p.write) return GetLastError();
  p.event.assign(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!p.event) return GetLastError();
  return 0;
}

void end_pipe(OutputPipe& p, DWORD error) {
  p.open = false;
  p.pending = false;
  if (error != ERROR_BROKEN_PIPE && error != ERROR_OPERATION_ABORTED) p.failure = error;
}

// Reads what is there and leaves one read under way, unless the pipe has ended or holds more
// than its limit (the drain then ends the run).
void start_read(OutputPipe& p) {
  while (p.open && (p.limit == 0 || p.sink->size() <= p.limit)) {
    ResetEvent(p.event.h);
    p.ov = OVERLAPPED{};
    p.ov.hEvent = p.event.h;
    DWORD got = 0;
    if (ReadFile(p.read.h, p.buf, READ_CHUNK, &got, &p.ov)) {
      p.sink->append(p.buf, got);
      continue;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      p.pending = true;
      return;
    }
    end_pipe(p, error);
  }
}

void finish_read(OutputPipe& p) {
  DWORD got = 0;
  p.pending = false;
  if (!GetOverlappedResult(p.read.h, &p.ov, &got, FALSE)) {
    end_pipe(p, GetLastError());
    return;
  }
  p.sink->append(p.buf, got);
  start_read(p);
}

DWORD ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(left);
}

enum class Drain { Ended, TimedOut, WaitFailed, Cancelled, TooLong };

HANDLE cancel_event(const ProcessCancel* cancel) {
  if (cancel == nullptr || cancel->waitable() <= 0) return nullptr;
  return reinterpret_cast<HANDLE>(cancel->waitable());
}

// Reads both pipes until both have ended, the deadline passed, the cancel event (if any) was
// set, the standard output passed its limit (0: none) or the command's output file its own
// (looked at every FILE_WATCH_INTERVAL).
Drain drain(OutputPipe& out, OutputPipe& err, Clock::time_point deadline, HANDLE cancel = nullptr,
            const ProcessCommand* command = nullptr) {
  const std::size_t out_limit = command != nullptr ? command->out_limit : 0;
  const bool watch = command != nullptr && command->out_file.has_value();
  while (true) {
    if (out_limit != 0 && out.sink->size() > out_limit) return Drain::TooLong;
    if (watch && process_detail::out_file_too_long(*command)) return Drain::TooLong;
    OutputPipe* waiting[2];
    HANDLE events[3];
    DWORD n = 0;
    for (OutputPipe* p : {&out, &err}) {
      if (!p->pending) continue;
      waiting[n] = p;
      events[n++] = p->event.h;
    }
    if (n == 0) return Drain::Ended;
    DWORD count = n;
    if (cancel != nullptr) events[count++] = cancel;
    DWORD wait_ms = ms_until(deadline);
    if (watch) wait_ms = std::min(wait_ms, static_cast<DWORD>(FILE_WATCH_INTERVAL.count()));
    const DWORD w = WaitForMultipleObjects(count, events, FALSE, wait_ms);
    if (w == WAIT_TIMEOUT && watch && Clock::now() < deadline) continue;
    if (w == WAIT_TIMEOUT) return Drain::TimedOut;
    if (cancel != nullptr && w == WAIT_OBJECT_0 + n) return Drain::Cancelled;
    if (w >= WAIT_OBJECT_0 + n) return Drain::WaitFailed;
    finish_read(*waiting[w - WAIT_OBJECT_0]);
  }
}

// Cancels a read still under way. True when the system confirmed it in time, so the pipe's
// memory may go.
bool cancel_read(OutputPipe& p) {
  if (!p.pending) return true;
  CancelIoEx(p.read.h, &p.ov);
  if (WaitForSingleObject(p.event.h, END_WAIT_MS) != WAIT_OBJECT_0) return false;
  DWORD got = 0;
  if (GetOverlappedResult(p.read.h, &p.ov, &got, FALSE)) p.sink->append(p.buf, got);
  p.pending = false;
  return true;
}

// A job that its child cannot outlive: when its last handle closes (at the end of the run, or
// when this process ends in any way, a crash included) every process in it is ended.
// What failed, when the job could not be made.
std::optional<std::string> make_kill_on_close_job(Handle& job) {
  job.assign(CreateJobObjectW(nullptr, nullptr));
  if (!job) return call_failed("CreateJobObject", GetLastError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    return call_failed("SetInformationJobObject", GetLastError());
  }
  return std::nullopt;
}

}  // namespace

ProcessCancel::ProcessCancel() {
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  waitable_ = event == nullptr ? -1 : reinterpret_cast<std::intptr_t>(event);
}

ProcessCancel::~ProcessCancel() {
  if (waitable_ > 0) CloseHandle(reinterpret_cast<HANDLE>(waitable_));
}

void ProcessCancel::cancel() {
  if (waitable_ > 0) SetEvent(reinterpret_cast<HANDLE>(waitable_));
}

bool ProcessCancel::cancelled() const {
  return waitable_ > 0 && WaitForSingleObject(reinterpret_cast<HANDLE>(waitable_), 0) == WAIT_OBJECT_0;
}

ProcessResult process_detail::run_checked(const ProcessCommand& command, std::chrono::milliseconds limit,
                                          const ProcessCancel* cancel) {
  ProcessResult result;
  const Clock::time_point deadline = Clock::now() + limit;

  auto out = std::make_unique<OutputPipe>();
  auto err = std::make_unique<OutputPipe>();
  out->sink = &result.out;
  out->limit = command.out_limit;
  err->sink = &result.err;
  for (auto [pipe, which] : {std::pair{out.get(), "out"}, std::pair{err.get(), "err"}}) {
    if (const DWORD e = make_pipe(*pipe, which)) {
      result.error = call_failed("CreateNamedPipe", e);
      return result;
    }
  }
  Handle job;
  if (auto e = make_kill_on_close_job(job)) {
    result.error = std::move(*e);
    return result;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!input) {
    result.error = call_failed("CreateFile(NUL)", GetLastError());
    return result;
  }

  // Only the three standard handles reach the child, whatever else this process holds open.
  HANDLE inherited[3] = {input.h, out->write.h, err->write.h};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_bytes(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) {
    result.error = call_failed("InitializeProcThreadAttributeList", GetLastError());
    return result;
  }
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited), nullptr, nullptr)) {
    result.error = call_failed("UpdateProcThreadAttribute", GetLastError());
    DeleteProcThreadAttributeList(list);
    return result;
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(si);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = input.h;
  si.StartupInfo.hStdOutput = out->write.h;
  si.StartupInfo.hStdError = err->write.h;
  si.lpAttributeList = list;

  const std::wstring app = to_wide(command.program);
  std::wstring line = to_wide(windows_command_line(command));
  // Started suspended, so that it runs no instruction before it is in the job.
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | (command.no_window ? CREATE_NO_WINDOW : 0);
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                      &si.StartupInfo, &pi);
  const DWORD start_error = GetLastError();
  DeleteProcThreadAttributeList(list);
  if (!started) {
    result.error = system_error(start_error);
    return result;
  }
  Handle process(pi.hProcess);
  Handle thread(pi.hThread);
  const char* failed_call = nullptr;
  if (!AssignProcessToJobObject(job.h, process.h)) {
    failed_call = "AssignProcessToJobObject";
  } else if (ResumeThread(thread.h) == static_cast<DWORD>(-1)) {
    failed_call = "ResumeThread";
  }
  if (failed_call != nullptr) {
    // It never ran: ended here, it counts as not started.
    result.error = call_failed(failed_call, GetLastError());
    TerminateProcess(process.h, 1);
    WaitForSingleObject(process.h, END_WAIT_MS);
    return result;
  }
  thread.reset();
  // The pipes end when the child's copies of the write ends close, so ours go now.
  out->write.reset();
  err->write.reset();
  input.reset();

  start_read(*out);
  start_read(*err);
  const HANDLE cancel_on = cancel_event(cancel);
  Drain drained = drain(*out, *err, deadline, cancel_on, &command);
  DWORD waited = WAIT_TIMEOUT;
  if (drained == Drain::Ended) {
    const HANDLE ends[2] = {process.h, cancel_on};
    waited = WaitForMultipleObjects(cancel_on != nullptr ? 2 : 1, ends, FALSE, ms_until(deadline));
    if (cancel_on != nullptr && waited == WAIT_OBJECT_0 + 1) drained = Drain::Cancelled;
  }

  if (drained == Drain::Ended && waited == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process.h, &code)) {
      result.status = ProcessStatus::Failed;
      result.error = call_failed("GetExitCodeProcess", GetLastError());
      return result;
    }
    result.status = ProcessStatus::Exited;
    result.exit_code = code;
    if (out->failure != 0 || err->failure != 0) {
      result.status = ProcessStatus::Failed;
      result.error = call_failed("ReadFile", out->failure != 0 ? out->failure : err->failure);
    }
    return result;
  }

  const bool cancelled = drained == Drain::Cancelled;
  const bool too_long = drained == Drain::TooLong;
  const bool wait_failed = drained == Drain::WaitFailed || (drained == Drain::Ended && waited != WAIT_TIMEOUT);
  const DWORD wait_error = GetLastError();
  TerminateProcess(process.h, 1);
  const bool ended = WaitForSingleObject(process.h, END_WAIT_MS) == WAIT_OBJECT_0;
  // What the child wrote before it was ended is still kept.
  drain(*out, *err, Clock::now() + std::chrono::milliseconds(ended ? 200 : 0));
  if (!cancel_read(*out)) out.release();  // the system still owns that read: leave it the memory
  if (!cancel_read(*err)) err.release();
  if (too_long && command.out_limit != 0) result.out.resize(std::min(result.out.size(), command.out_limit + 1));
  if (cancelled) {
    result.status = ProcessStatus::Cancelled;
    result.error = "cancelled, so it was ended";
  } else if (too_long) {
    result.status = ProcessStatus::OutputTooLong;
    result.error = process_detail::too_long_text(command);
  } else if (wait_failed) {
    result.status = ProcessStatus::Failed;
    result.error = call_failed("WaitForMultipleObjects", wait_error);
  } else {
    result.status = ProcessStatus::TimedOut;
    result.error = process_detail::time_limit_text(limit, ended, std::chrono::milliseconds(END_WAIT_MS));
  }
  return result;
}

std::string system_program(std::string_view name) {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  std::string dir = "C:\\Windows\\System32";
  if (n > 0 && n < MAX_PATH) dir = narrow({reinterpret_cast<const char16_t*>(buf), n});
  return dir + "\\" + std::string(name) + ".exe";
}

}  // namespace korvel
