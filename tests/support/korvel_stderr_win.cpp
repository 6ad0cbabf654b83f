/*
 * Runs korvel.exe with its output going into a pipe and collects the text, the exit code and the
 * time taken. One thread drains the pipe while the calling thread waits for the process. The drain
 * ends when the last write end closes, so the parent gives up its own copy right after the start.
 */
#include "support/korvel_stderr_win.h"

#include <thread>

#include "core/handles_win.h"
#include "support/korvel_app_win.h"

namespace korvel::test {

KorvelRun run_korvel(const std::wstring& args, DWORD bound_ms) {
  KorvelRun run;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  UniqueHandle reader(read_end);
  UniqueHandle writer(write_end);
  // The pipe was made with both ends inheritable; the child should get only the write end.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  const std::filesystem::path exe = korvel_exe();
  std::wstring command = L"\"" + exe.wstring() + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  // Standard output shares the pipe, so its text lands in stderr_text too.
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  PROCESS_INFORMATION pi{};
  const DWORD started = GetTickCount();
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return run;
  const UniqueHandle process(pi.hProcess);
  CloseHandle(pi.hThread);
  writer.reset();  // only the child holds the write end now, so reading ends with it

  std::string text;
  // Read while the process runs: a child that fills the pipe's buffer blocks in its write and
  // would never reach its end.
  std::thread drain([&] {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read_end, buffer, sizeof(buffer), &n, nullptr) && n > 0) text.append(buffer, n);
  });
  if (WaitForSingleObject(pi.hProcess, bound_ms) == WAIT_OBJECT_0) {
    run.took_ms = GetTickCount() - started;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    run.exit_code = code;
  } else {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  // The text is shared without a lock, so it is taken only after the drain thread has ended.
  drain.join();
  run.stderr_text = std::move(text);
  return run;
}

}  // namespace korvel::test
