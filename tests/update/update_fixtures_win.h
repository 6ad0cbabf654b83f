// The stand-in program versions built from tests/update/fixtures, beside the test exe.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace korvel::test {

inline std::filesystem::path update_fixture(const std::string& name) {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::filesystem::path(std::wstring(buf, n)).parent_path() / ("update_fixture_" + name + ".exe");
}

}  // namespace korvel::test
