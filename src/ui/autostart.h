// Start with Windows: the program's one value in the per-user Run key, and carrying over the
// value that versions under the earlier name Tamberok wrote. The value's presence is the whole
// choice; no setting holds it. The decisions here work on a RunKey, the three registry calls
// they need, so the tests hand in a fake; autostart_win.cpp holds the real registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// Under HKEY_CURRENT_USER.
constexpr std::u16string_view RUN_SUBKEY = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::u16string_view AUTOSTART_VALUE = u"Korvel";
constexpr std::u16string_view OLD_AUTOSTART_VALUE = u"Tamberok";

// The values of the Run key, as the decisions ask for them. Each call returns 0 or the
// system's error code.
class RunKey {
 public:
  virtual std::uint32_t write_string(std::u16string_view name, std::u16string_view data) = 0;  // REG_SZ
  virtual std::uint32_t remove(std::u16string_view name) = 0;
  virtual bool has_string(std::u16string_view name) = 0;  // a REG_SZ value of that name exists
  virtual bool exists(std::u16string_view name) = 0;      // a value of any type exists

 protected:
  ~RunKey() = default;
};

// ERROR_FILE_NOT_FOUND: what the registry answers for a value that is not there.
constexpr std::uint32_t RUN_VALUE_ABSENT = 2;
// ERROR_INSUFFICIENT_BUFFER: the program path could not be read whole, so nothing is written.
constexpr std::uint32_t PROGRAM_PATH_UNREADABLE = 122;

// The Run value's data: the program path in double quotes, nothing else escaped.
std::u16string run_command(std::u16string_view program_path);

// Writes the value Korvel with the quoted program path, or deletes it. None as the path (it
// could not be read whole) writes nothing: a cut path would start nothing at sign-in. Returns
// 0 or the error; callers that show the state read it back with autostart_enabled.
std::uint32_t set_autostart(RunKey& key, bool on, const std::optional<std::u16string>& program_path);

// True while a string value Korvel exists; any other type, or no access, counts as absent.
bool autostart_enabled(RunKey& key);

enum class Carryover : std::uint8_t {
  Nothing,      // no Tamberok value: nothing to carry over
  Moved,        // Korvel written and read back, Tamberok deleted
  WriteFailed,  // Korvel could not be written (or read back): Tamberok stays
  OldKept,      // Korvel written, but Tamberok could not be deleted
};

struct CarryoverResult {
  Carryover outcome = Carryover::Nothing;
  std::uint32_t error = 0;  // the failed call's error code, for WriteFailed and OldKept
};

// Carries a Tamberok value over to Korvel. The new value is written and read back before the
// old one is deleted, so a failed write never loses the user's start with Windows.
CarryoverResult carry_over_autostart(RunKey& key, const std::optional<std::u16string>& program_path);

// The log line of a carry-over; none when there was nothing to carry over.
std::optional<std::string> carryover_line(const CarryoverResult& result);

// Start-up's step with the real registry and program path (autostart_win.cpp); logs what
// happened. The native build has no Run key and does nothing.
void carry_over_autostart();

// The settings window's and the wizard's calls, with the real registry and this program's path.
// The native build has no Run key: nothing is written and the state reads as off.
void set_autostart(bool on);
bool autostart_enabled();

}  // namespace korvel
