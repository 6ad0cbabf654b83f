// Text for the Windows calls: the UTF-16 of core/text.h as the wchar_t they take.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace korvel {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "a Windows wchar_t is one UTF-16 unit");

// The 0-terminated units of a text made by wide(), for a call that takes a const wchar_t*.
inline const wchar_t* wchars(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// UTF-8 as a std::wstring without the terminating 0 unit; malformed bytes become U+FFFD.
inline std::wstring to_wide(std::string_view utf8) {
  const std::u16string w = wide(utf8);
  return std::wstring(w.begin(), w.end() - 1);
}

}  // namespace korvel
