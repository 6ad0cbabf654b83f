// Reading and planting values of the per-user Run key in Windows tests, through the registry's
// own calls rather than the program's.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korvel::test {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct RunValue {
  DWORD type = REG_NONE;
  DWORD size = 0;     // bytes as stored, a string's terminating NUL included
  std::wstring text;  // a string's data without its terminating NUL
};

// The value as RegQueryValueExW reads it; none when it is absent.
std::optional<RunValue> run_value(const wchar_t* name);

void plant_run_string(const wchar_t* name, const std::wstring& data);
void plant_run_dword(const wchar_t* name, DWORD data);
void delete_run_value(const wchar_t* name);

}  // namespace korvel::test
