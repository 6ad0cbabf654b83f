// Putting a staged program file in place of the running one, handing over to it, and going
// back to the previous file when it does not start. Every step that touches the program file
// leaves a runnable one in its place.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/fs_ops.h"

namespace korvel {

struct UpdateHub;

// How long the new version has to show a sign of life.
constexpr std::chrono::milliseconds HANDOVER_WAIT{30000};
// How long a terminated new version may take to end before the rollback goes on without it.
constexpr std::chrono::milliseconds END_WAIT{10000};

// The exit code of a program that found another instance running; counts as a good start.
constexpr std::uint32_t EXIT_CODE_ANOTHER_INSTANCE = 77;

struct CopyInError {
  std::string text;  // "copy: {}", "copy does not match", "move aside: {}" or "move in: {}"
  // Set when the previous program file could not be put back after a failed move in: the
  // reason, and the previous version is left as .old.
  std::optional<std::string> not_restored;
};

// Copies the staged file to program.new, checks its hash, moves the program file aside to
// program.old and moves the copy in. None on success.
std::optional<CopyInError> copy_in(FsOps& fs, const std::filesystem::path& program, const std::filesystem::path& staged,
                                   std::string_view sha256);

// Puts program.old back in place of the program file, keeping the failed file as .bad while
// it works. None on success, else "no .old to go back to", "move bad aside: {}" or
// "move old back: {}".
std::optional<std::string> put_old_back(FsOps& fs, const std::filesystem::path& program);

// The processes and the named event of a hand-over, behind a seam for tests. The real one
// (handover_win.cpp) holds the single-instance mutex it was given.
class Handover {
 public:
  enum class Wait : std::uint8_t {
    Started,  // the event was set, or the new version ended with exit code 77
    Failed,   // it ended with another code, the wait timed out or failed
  };
  // Creates the event "Local\Korvel.Updated.{own pid}" unsignalled; nothing on success, else
  // the reason. An event that already exists was made by someone else and is refused.
  virtual std::optional<std::string> create_event() = 0;
  virtual void close_event() = 0;
  // Lets the new version take the single-instance mutex.
  virtual void release_mutex() = 0;
  // Starts the program with its one argument and keeps the process; nothing or the error.
  virtual std::optional<std::string> start_new(const std::filesystem::path& program, const std::string& arg) = 0;
  // Waits for the event or the end of the new process, at most the given time.
  virtual Wait wait_new(std::chrono::milliseconds limit) = 0;
  // Terminates the new process with exit code 1 and waits a bounded time for it to end.
  virtual void end_new(std::chrono::milliseconds limit) = 0;
  // Lets the new process run on by itself.
  virtual void let_new_run() = 0;
  // Starts a program with one argument that runs on by itself; nothing or the error.
  virtual std::optional<std::string> start_detached(const std::filesystem::path& program, const std::string& arg) = 0;

 protected:
  ~Handover() = default;
};

// What the installer puts in place, once the stored feed and the staged file passed.
struct InstallPlan {
  std::string version;               // the new version's text
  std::string sha256;                // the staged file's announced hash
  std::filesystem::path program;     // the running program file
  std::filesystem::path staged;      // update/{version}.exe
  std::string running_version;       // the version that runs now
  std::string reason;                // "launch", "menu" or "away"
  std::chrono::milliseconds handover_wait = HANDOVER_WAIT;
};

// Steps 1 to 4 of an install, which trust nothing decided earlier: the stored feed verifies
// again, offers a release, and its staged file passes every test again. refused_versions are
// versions that failed in this run's chain of starts (named by --update-failed=), never
// installed again even when recording the failure in the settings did not work. Nothing when
// there is nothing to install: a stored feed that no longer verifies and a staged file that
// fails its checks (which is removed, to be downloaded again, and no longer shown as Ready in
// the hub) are logged, the rest is not.
std::optional<InstallPlan> plan_install(UpdateHub& hub, const std::filesystem::path& program, std::string_view reason,
                                        const std::vector<std::string>& refused_versions);

// Steps 5 on of an install: copy in, mark, hand over, wait, and roll back on failure. True when
// another process took over (the mutex was released); false when nothing changed, which the hub
// keeps as a failed install.
bool install_planned(UpdateHub& hub, const InstallPlan& plan, FsOps& fs, Handover& handover);

// After a failed start of the new version (given with_process when it still runs): puts the
// previous file back, records the failed version, forgets the pending record, reports once
// and starts the program file with "--update-failed={new}".
void rollback(UpdateHub& hub, FsOps& fs, Handover& handover, const std::filesystem::path& program,
              std::string_view new_version, std::string_view previous_version, bool with_process);

// When the program file is missing and program.old is there (a failed move in or rollback
// whose move back and copy both failed), puts .old in its place, renamed or else copied, and
// logs either outcome: the folder must not stay without a program to start. True when a
// program file is in place afterwards.
bool restore_missing_program(FsOps& fs, const std::filesystem::path& program);

// Removes update_pending from settings.txt in one locked read-modify-write; failures ignored.
void clear_update_pending();

}  // namespace korvel
