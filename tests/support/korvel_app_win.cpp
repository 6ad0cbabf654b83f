#include "support/korvel_app_win.h"

namespace korvel::test {

std::filesystem::path korvel_exe() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::filesystem::path(std::wstring(buf, n)).parent_path() / L"korvel.exe";
}

UniqueHandle start_korvel(const std::wstring& args) {
  const std::filesystem::path exe = korvel_exe();
  std::wstring command = L"\"" + exe.wstring() + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return UniqueHandle();
  }
  CloseHandle(pi.hThread);
  return UniqueHandle(pi.hProcess);
}

std::optional<DWORD> wait_exit(const UniqueHandle& process, DWORD bound_ms) {
  if (WaitForSingleObject(process.get(), bound_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

EndIfRunning::~EndIfRunning() {
  if (process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
}

}  // namespace korvel::test
