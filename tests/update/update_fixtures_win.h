// The stand-in program versions built from tests/update/fixtures, and the program at the next
// version, beside the test exe.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace korvel::test {

inline std::filesystem::path beside_test_exe(const std::string& name) {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::filesystem::path(std::wstring(buf, n)).parent_path() / name;
}

inline std::filesystem::path update_fixture(const std::string& name) { return beside_test_exe("update_fixture_" + name + ".exe"); }

// Not a stand-in: the program itself at the next version, built from the same sources with
// its own version object and version resource.
inline const std::string NEXT_VERSION = KORVEL_NEXT_VERSION;
inline std::filesystem::path next_korvel_exe() { return beside_test_exe("korvel_next.exe"); }

}  // namespace korvel::test
