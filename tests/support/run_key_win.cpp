/*
 * Each call works on HKEY_CURRENT_USER under RUN_KEY and leaves no key open, so a test may read,
 * plant and delete values in any order.
 */
#include "support/run_key_win.h"

#include <vector>

namespace korvel::test {

std::optional<RunValue> run_value(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  RunValue v;
  // A value larger than this buffer makes the query fail, and the result is then none too.
  std::vector<BYTE> data(65536);
  DWORD size = static_cast<DWORD>(data.size());
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, &v.type, data.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  v.size = size;
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    // The size counts bytes, so it is halved for the two-byte characters.
    v.text.assign(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    while (!v.text.empty() && v.text.back() == L'\0') v.text.pop_back();
  }
  return v;
}

void plant_run_string(const wchar_t* name, const std::wstring& data) {
  RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, name, REG_SZ, data.c_str(),
                  static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

void plant_run_dword(const wchar_t* name, DWORD data) {
  RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, name, REG_DWORD, &data, sizeof(data));
}

void delete_run_value(const wchar_t* name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, name); }

}  // namespace korvel::test
