// The desktop helpers other desktop tests rely on: a value a test changes in the shared
// prefix must be back as it was afterwards.
#include "support/desktop_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel {
namespace {

constexpr const wchar_t* KEY = L"Software\\KorvelTest";

std::optional<DWORD> read_dword(const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, KEY, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) return std::nullopt;
  return value;
}

void write_dword(const wchar_t* name, DWORD value) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, KEY, name, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
}

TEST(ScopedUserValue, PutsBackAChangedValueAndRemovesANewOne) {
  write_dword(L"Kept", 96);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, KEY, L"New");
  {
    test::ScopedUserValue kept(KEY, L"Kept");
    test::ScopedUserValue added(KEY, L"New");
    write_dword(L"Kept", 144);
    write_dword(L"New", 1);
    EXPECT_EQ(read_dword(L"Kept"), std::optional<DWORD>(144));
  }
  EXPECT_EQ(read_dword(L"Kept"), std::optional<DWORD>(96));
  EXPECT_EQ(read_dword(L"New"), std::nullopt);
  RegDeleteTreeW(HKEY_CURRENT_USER, KEY);
}

}  // namespace
}  // namespace korvel
