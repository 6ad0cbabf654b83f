/*
 * Connects the autostart decisions to the real registry and to this program's own path. The
 * overloads without a key build a SystemRunKey on the stack and pass it to their namesakes that
 * take a RunKey, where the rules are kept.
 */
#include "ui/autostart_win.h"

#include <windows.h>

#include "core/log.h"

namespace korvel {
namespace {

// The longest path Windows hands out, so a long program path is never cut.
constexpr DWORD LONGEST_PATH = 32768;

// Copies unit by unit: wchar_t is 16 bits on Windows, so surrogate pairs survive as they are.
std::wstring w(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

const std::wstring& run_subkey() {
  static const std::wstring subkey = w(RUN_SUBKEY);
  return subkey;
}

}  // namespace

std::uint32_t SystemRunKey::write_string(std::u16string_view name, std::u16string_view data) {
  const std::wstring value = w(data);
  // The stored size counts the terminating NUL.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return static_cast<std::uint32_t>(
      RegSetKeyValueW(HKEY_CURRENT_USER, run_subkey().c_str(), w(name).c_str(), REG_SZ, value.c_str(), bytes));
}

std::uint32_t SystemRunKey::remove(std::u16string_view name) {
  return static_cast<std::uint32_t>(RegDeleteKeyValueW(HKEY_CURRENT_USER, run_subkey().c_str(), w(name).c_str()));
}

bool SystemRunKey::has_string(std::u16string_view name) {
  // No buffer is passed, so only the value's presence and type are tested; any error reads as
  // absent.
  return RegGetValueW(HKEY_CURRENT_USER, run_subkey().c_str(), w(name).c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                      nullptr) == ERROR_SUCCESS;
}

bool SystemRunKey::exists(std::u16string_view name) {
  return RegGetValueW(HKEY_CURRENT_USER, run_subkey().c_str(), w(name).c_str(), RRF_RT_ANY | RRF_NOEXPAND, nullptr,
                      nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<std::u16string> own_program_path() {
  std::wstring path(LONGEST_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), LONGEST_PATH);
  // A path that does not fit returns the full buffer size, so 32767 units is the longest accepted.
  // On success n leaves out the NUL.
  if (n == 0 || n >= LONGEST_PATH) return std::nullopt;
  return std::u16string(path.begin(), path.begin() + n);
}

void carry_over_autostart() {
  SystemRunKey key;
  if (const auto line = carryover_line(carry_over_autostart(key, own_program_path()))) log_line(*line);
}

void set_autostart(bool on) {
  SystemRunKey key;
  // The path is only read for switching on. The error code is not passed on; callers learn the
  // state from autostart_enabled.
  set_autostart(key, on, on ? own_program_path() : std::nullopt);
}

bool autostart_enabled() {
  SystemRunKey key;
  return autostart_enabled(key);
}

}  // namespace korvel
