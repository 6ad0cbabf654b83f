/*
 * Finds helpers beside the running program by asking Windows for its path, whatever the working
 * directory.
 */
#include <windows.h>

#include <filesystem>

#include "core/text.h"
#include "support/helper_exe.h"

namespace korvel::test {

std::string test_exe_dir() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  const std::wstring dir = std::filesystem::path(std::wstring(buf, n)).parent_path().wstring();
  // wchar_t has 16 bits on Windows, so the path can be viewed as char16_t.
  return narrow({reinterpret_cast<const char16_t*>(dir.data()), dir.size()});
}

std::string helper_exe(std::string_view name) { return test_exe_dir() + "\\" + std::string(name) + ".exe"; }

}  // namespace korvel::test
