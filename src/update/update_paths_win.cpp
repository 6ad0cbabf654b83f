#include <windows.h>

#include <vector>

#include "core/text.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

// GetTempPath2W exists from Windows 11 (and late Windows 10 updates) on; older systems and
// Wine have only GetTempPathW.
using GetTempPath2Fn = DWORD(WINAPI*)(DWORD, LPWSTR);

}  // namespace

std::optional<std::filesystem::path> own_exe_path() {
  std::vector<wchar_t> buf(1024);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::nullopt;
    // A full buffer means the path was cut; ask again with more room, within the longest path
    // the system allows.
    if (n < buf.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::filesystem::path(std::wstring(buf.data(), n));
    if (buf.size() >= 32768) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

std::filesystem::path user_temp_dir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = 0;
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto temp2 = kernel ? reinterpret_cast<GetTempPath2Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTempPath2W"))) : nullptr;
  n = temp2 ? temp2(MAX_PATH + 2, buf) : GetTempPathW(MAX_PATH + 2, buf);
  if (n == 0 || n > MAX_PATH + 1) return {};
  return std::filesystem::path(std::wstring(buf, n));
}

std::string folded_path_text(const std::filesystem::path& path) {
  std::wstring text = path.native();
  const DWORD need = GetLongPathNameW(text.c_str(), nullptr, 0);
  if (need > 0) {
    std::wstring full(need, L'\0');
    const DWORD got = GetLongPathNameW(text.c_str(), full.data(), need);
    if (got > 0 && got < need) text.assign(full.data(), got);
  }
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace korvel
