/*
 * Decides what is written to or deleted from the Run key, while the RunKey passed in does the
 * access. The carry-over writes through the same set_autostart as the on/off switch, so both store
 * the same data, and its result can then be turned into a log line.
 */
#include "ui/autostart.h"

#include <fmt/format.h>

namespace korvel {

std::u16string run_command(std::u16string_view program_path) {
  std::u16string command;
  command.reserve(program_path.size() + 2);
  command += u'"';
  command += program_path;
  command += u'"';
  return command;
}

std::uint32_t set_autostart(RunKey& key, bool on, const std::optional<std::u16string>& program_path) {
  // Settled before the path is looked at, so switching off works without one.
  if (!on) return key.remove(AUTOSTART_VALUE);
  if (!program_path) return PROGRAM_PATH_UNREADABLE;
  return key.write_string(AUTOSTART_VALUE, run_command(*program_path));
}

bool autostart_enabled(RunKey& key) { return key.has_string(AUTOSTART_VALUE); }

CarryoverResult carry_over_autostart(RunKey& key, const std::optional<std::u16string>& program_path) {
  if (!key.exists(OLD_AUTOSTART_VALUE)) return {Carryover::Nothing, 0};
  // An unreadable path gives 122 without a write and ends as WriteFailed below.
  std::uint32_t error = set_autostart(key, true, program_path);
  // A write the registry took but that cannot be read back would still start nothing.
  if (error == 0 && !autostart_enabled(key)) error = RUN_VALUE_ABSENT;
  if (error != 0) return {Carryover::WriteFailed, error};
  // An old value that could not be deleted makes the next call repeat both the write and the
  // delete.
  error = key.remove(OLD_AUTOSTART_VALUE);
  if (error != 0) return {Carryover::OldKept, error};
  return {Carryover::Moved, 0};
}

std::optional<std::string> carryover_line(const CarryoverResult& result) {
  switch (result.outcome) {
    case Carryover::Nothing:
      return std::nullopt;
    case Carryover::Moved:
      return "autostart: moved the Run value Tamberok to Korvel";
    case Carryover::WriteFailed:
      return fmt::format("autostart: writing the Run value Korvel failed ({}), kept Tamberok", result.error);
    case Carryover::OldKept:
      return fmt::format("autostart: wrote the Run value Korvel, deleting Tamberok failed ({})", result.error);
  }
  return std::nullopt;
}

}  // namespace korvel
