// What every start does about updates before any window exists: tells the user how the last
// update went, counts the starts of a freshly installed version and goes back to the previous
// one when it keeps failing, removes what earlier updates left behind, and installs a staged
// update before the program really starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/fs_ops.h"

namespace korvel {

// The update_pending setting, "{new}|{old}|{count}": the installed version, the one before
// it, and how many starts of the installed version began since.
struct PendingUpdate {
  std::string new_version;
  std::string old_version;
  std::uint32_t count = 0;
  friend bool operator==(const PendingUpdate&, const PendingUpdate&) = default;
};

struct UpdateHub;

enum class FailureRecord : std::uint8_t {
  Recorded,    // settings.txt holds the failed version, or there is none to record
  Unreadable,  // settings.txt cannot be read now (another program holds it)
  NotWritten,  // writing it failed (logged)
};

// Writes the hub's unrecorded failure into settings.txt as update_failed when the file can be
// written; quiet while it cannot be read. UI thread.
FailureRecord record_failed_update(UpdateHub& hub);

// A decimal unsigned 32-bit number with at most one leading "+"; nothing for anything else.
std::optional<std::uint32_t> parse_u32(std::string_view text);

std::optional<PendingUpdate> parse_pending_update(std::string_view text);

// The notes for the language code, else the English ones.
std::optional<std::string> notes_for(const std::map<std::string, std::string>& notes, std::string_view code);

// True for an entry of the folder "update" that an earlier update left behind: a part file, a
// check file, or a program file or archive named by a version not newer than the running one.
// Anything else is not the update's to delete.
bool left_behind(std::string_view name, std::string_view running_version);

// What the updater put on the command line of a process it started.
struct UpdateArgs {
  std::optional<std::string> updated_from;   // --updated-from=: this start follows an install
  std::optional<std::string> update_failed;  // --update-failed=: this start follows a rollback
  // Every --update-failed= after the program path, trimmed: versions an install must skip.
  std::vector<std::string> failed_versions;
};

// The values joined to the first argument beginning with each option (the program path
// included), and the failed versions.
UpdateArgs parse_update_args(std::span<const std::string> args);

// What update_at_start is given of this start.
struct StartEnv {
  UpdateArgs args;                           // what the updater passed to this start
  std::optional<std::filesystem::path> program;  // the running program file
  std::filesystem::path updates_folder;      // the folder "update"
};

// The two ways the start hands over to another version, so that the order of its steps can be
// driven by tests.
class StartHandover {
 public:
  // Closes the single-instance mutex and puts the previous version back, which it starts.
  virtual void roll_back(const std::filesystem::path& program, const PendingUpdate& pending) = 0;
  // Installs a staged update; true when another process took over.
  virtual bool install_at_launch() = 0;

 protected:
  ~StartHandover() = default;
};

// True when this process must end now (a rollback or an install started another one).
bool update_at_start(UpdateHub& hub, const StartEnv& env, FsOps& fs, StartHandover& handover);

// At a clean exit: a run on probation ended well, so its pending record goes.
void clear_rollback_guard_at_exit(UpdateHub& hub);

}  // namespace korvel
