/*
 * Swaps the program file for a staged download, hands over to the new process and goes back if
 * that does not report a start. plan_install checks the stored feed and staged file again and
 * returns a plan or nothing; install_planned carries it out, and rollback undoes it. The swap uses
 * names beside the program: .new for the incoming copy, .old for the previous version and .bad for
 * a failed one being moved out. The update_failed setting written by a rollback keeps
 * offered_entry from offering that version again.
 */
#include "update/install.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/log.h"
#include "core/os.h"
#include "core/settings.h"
#include "core/text.h"
#include "update/feed.h"
#include "update/file_checks.h"
#include "update/trust.h"
#include "update/update_hub.h"
#include "update/update_paths.h"
#include "update/update_start.h"
#include "update/update_status.h"

namespace korvel {
namespace {

// Puts the previous program file back after a failed move in: first by renaming .old back,
// and when even that fails, by copying it (the running image can be read). Nothing when the
// program file is in place again, else the reason.
std::optional<std::string> restore_program(FsOps& fs, const std::filesystem::path& program,
                                           const std::filesystem::path& old) {
  const auto moved = fs.rename(old, program);
  if (!moved) return std::nullopt;
  // Unlike the rename, a copy leaves .old in place as well.
  const auto copied = fs.copy(old, program);
  if (!copied) return std::nullopt;
  return fmt::format("{}; {}", *moved, *copied);
}

// The first check the staged file fails now: a download check's name, or "version".
std::optional<std::string_view> staged_check(const std::filesystem::path& staged, const Asset& entry,
                                             std::string_view version) {
  // The version resource is read only after size and digest have matched.
  if (const auto failed = check_download(staged, entry.size, entry.sha256)) return failed;
  if (!check_exe_version(staged, version)) return "version";
  return std::nullopt;
}

// A staged file that changed since it was checked can never be installed: it goes, and the next
// check downloads the release again.
void drop_staged(UpdateHub& hub, const std::filesystem::path& staged, std::string_view version, std::string_view failed) {
  // The update is unstaged only once the file is really gone; otherwise the staged state stays as
  // it is.
  if (os::remove_file(staged) != os::RemoveStatus::Removed) {
    log_line(fmt::format("update: the staged {} fails its check ({}) and could not be removed", version, failed));
    return;
  }
  log_line(fmt::format("update: the staged {} fails its check ({}), removed; it is downloaded again at the next check",
                       version, failed));
  unstage_update(hub);
}

}  // namespace

// Copies to .new, checks it, moves the program to .old and .new into its place. Until the program
// is moved aside, a failure leaves it untouched; after that, not_restored is set when it could not
// be put back.
std::optional<CopyInError> copy_in(FsOps& fs, const std::filesystem::path& program, const std::filesystem::path& staged,
                                   std::string_view sha256) {
  const std::filesystem::path fresh = with_suffix(program, ".new");
  const std::filesystem::path old = with_suffix(program, ".old");
  // A leftover of an earlier attempt; the result is ignored because the copy overwrites or reports
  // its own error.
  fs.remove(fresh);
  if (const auto e = fs.copy(staged, fresh)) return CopyInError{fmt::format("copy: {}", *e), std::nullopt};
  // The copy is hashed, not the staged file, because the copy is what will run and the staged file
  // may have changed since its check.
  const auto hash = fs.sha256(fresh);
  if (!hash || *hash != sha256) {
    fs.remove(fresh);
    return CopyInError{"copy does not match", std::nullopt};
  }
  // The older fallback is given up only once the new copy has proved good.
  fs.remove(old);
  // Windows lets a running program's file be renamed but not overwritten, hence the move aside. A
  // stop between this rename and the next leaves no program file, which restore_missing_program
  // mends from .old.
  if (const auto e = fs.rename(program, old)) {
    fs.remove(fresh);
    return CopyInError{fmt::format("move aside: {}", *e), std::nullopt};
  }
  if (const auto e = fs.rename(fresh, program)) {
    CopyInError error{fmt::format("move in: {}", *e), restore_program(fs, program, old)};
    fs.remove(fresh);
    return error;
  }
  return std::nullopt;
}

std::optional<std::string> put_old_back(FsOps& fs, const std::filesystem::path& program) {
  const std::filesystem::path old = with_suffix(program, ".old");
  const std::filesystem::path bad = with_suffix(program, ".bad");
  if (!fs.exists(old)) return std::string("no .old to go back to");
  fs.remove(bad);
  // Remembered because only a program that was moved to .bad can be moved back from there.
  const bool had_program = fs.exists(program);
  if (had_program) {
    // At this point the program and .old are both still in place.
    if (const auto e = fs.rename(program, bad)) return fmt::format("move bad aside: {}", *e);
  }
  const auto e = fs.rename(old, program);
  if (!e) {
    fs.remove(bad);
    return std::nullopt;
  }
  // Never leave the folder without a program file: the failed version is still better than
  // none, and the previous one stays as .old for the next attempt.
  if (had_program) fs.rename(bad, program);
  // Reached without a program file when there was none to begin with or .bad could not be moved
  // back. The error of the failed rename is returned even if this copy works.
  if (!fs.exists(program)) fs.copy(old, program);
  return fmt::format("move old back: {}", *e);
}

bool restore_missing_program(FsOps& fs, const std::filesystem::path& program) {
  if (fs.exists(program)) return true;
  const std::filesystem::path old = with_suffix(program, ".old");
  if (!fs.exists(old)) return false;
  if (const auto e = restore_program(fs, program, old)) {
    log_line(fmt::format("update: the program file is missing, and .old could not be put back ({}); .old is kept", *e));
    return false;
  }
  log_line("update: the program file was missing, put back from .old");
  return true;
}

void clear_update_pending() {
  settings_edit([](const std::string& text) { return settings_text_remove(text, "update_pending"); });
}

void rollback(UpdateHub& hub, FsOps& fs, Handover& handover, const std::filesystem::path& program,
              std::string_view new_version, std::string_view previous_version, bool with_process) {
  // A running program's file cannot be deleted on Windows, so the new process is ended before
  // put_old_back tries to remove .bad. After a failed start there is no process to end.
  if (with_process) handover.end_new(END_WAIT);
  // A failure does not stop the rest: the failed version must still be recorded, and whatever
  // program file now stands is started.
  if (const auto e = put_old_back(fs, program)) log_line(fmt::format("update: rollback failed ({})", *e));
  // Recorded before update_pending is cleared, so a stop between the two leaves both settings and
  // not neither.
  settings_set("update_failed", new_version);
  clear_update_pending();
  report_once(hub, fmt::format("update: {} did not start, back to {}", new_version, previous_version));
  if (const auto e = handover.start_detached(program, fmt::format("--update-failed={}", new_version))) {
    log_line(fmt::format("update: could not start {} again ({})", previous_version, *e));
  }
}

std::optional<InstallPlan> plan_install(UpdateHub& hub, const std::filesystem::path& program, std::string_view reason,
                                        const std::vector<std::string>& refused_versions) {
  const std::filesystem::path dir = updates_dir();
  const os::FileRead stored = os::read_file(dir / "feed.json");
  if (stored.status != os::ReadStatus::Ok) return std::nullopt;
  const std::optional<TrustAnchors> anchors = stored_trust_anchors();
  if (!anchors) {
    log_line("update: settings.txt cannot be read, not installing");
    return std::nullopt;
  }
  // The feed is verified again from disk, because the file may have changed since it was stored.
  const auto feed = verify_feed(stored.bytes, *anchors);
  if (!feed) {
    log_line("update: cached feed no longer verifies, not installing");
    return std::nullopt;
  }
  const UpdateContext context = update_context(today_iso_date());
  const auto entry = offered_entry(feed->release, context);
  if (!entry) return std::nullopt;
  const Release& release = *feed->release;
  if (std::find(refused_versions.begin(), refused_versions.end(), release.version) != refused_versions.end()) {
    return std::nullopt;
  }
  // parse_version admits only digits, letters, dots and one dash, so the version text cannot add a
  // folder to this path.
  const std::filesystem::path staged = dir / text_path(release.version + ".exe");
  if (!os::exists(staged)) return std::nullopt;  // not downloaded yet
  // Tested before min_from, so a changed file is dropped even when this version may not update to
  // the release.
  if (const auto failed = staged_check(staged, *entry, release.version)) {
    drop_staged(hub, staged, release.version, *failed);
    return std::nullopt;
  }
  if (!updates_from(release, context.version)) return std::nullopt;
  // Late in the order because it writes a probe file; the cheaper refusals come first.
  if (!write_test(program)) return std::nullopt;
  // While an earlier failure is missing from the settings, offered_entry cannot hold that version
  // back, so no new install begins.
  if (record_failed_update(hub) != FailureRecord::Recorded) {
    log_line(fmt::format("update: not installing {} before settings.txt records that {} did not start", release.version,
                         hub.unrecorded_failure.copy().value_or("")));
    return std::nullopt;
  }
  return InstallPlan{release.version, entry->sha256, program, staged, context.version, std::string(reason), HANDOVER_WAIT};
}

// Returns false when the swap did not take place or failed, and true once a start of the new
// version was tried, even if that ended in a rollback.
bool install_planned(UpdateHub& hub, const InstallPlan& plan, FsOps& fs, Handover& handover) {
  log_line(fmt::format("update: installing {} ({})", plan.version, plan.reason));
  // Does not close the event, so a path that has created one must close it before calling this.
  const auto give_up = [&](const std::string& line) {
    log_line(line);
    hub.install_failed.store(true);
    unstage_update(hub);
    return false;
  };
  // The event exists before anything changes: without it a good new version could not be
  // told from a failed one, and one made by someone else could say "started" for it.
  if (const auto e = handover.create_event()) {
    return give_up(fmt::format("update: install failed, nothing changed (event: {}); not trying again until the next start", *e));
  }
  if (const auto e = copy_in(fs, plan.program, plan.staged, plan.sha256)) {
    handover.close_event();
    if (e->not_restored) {
      return give_up(fmt::format("update: install failed ({}), and the program file could not be put back ({}); the previous version is kept as .old",
                                 e->text, *e->not_restored));
    }
    return give_up(fmt::format("update: install failed, nothing changed ({}); not trying again until the next start", e->text));
  }
  // Going from 1.4.0 to 1.5.0 this stores "1.5.0|1.4.0|0". It is written after the swap and before
  // the start, so a stop from here on leaves both versions on record.
  settings_set("update_pending", fmt::format("{}|{}|0", plan.version, plan.running_version));
  // Released before the start, so the new process does not find this one still holding it.
  handover.release_mutex();
  if (const auto e = handover.start_new(plan.program, fmt::format("--updated-from={}:{}", plan.running_version, current_process_id()))) {
    log_line(fmt::format("update: could not start {} ({})", plan.version, *e));
    handover.close_event();
    // No process came into being, so rollback is told not to end one.
    rollback(hub, fs, handover, plan.program, plan.version, plan.running_version, false);
    return true;
  }
  const Handover::Wait outcome = handover.wait_new(plan.handover_wait);
  handover.close_event();
  // Only Started counts as success; any other outcome of the wait leads to the rollback below. On
  // success .old and update_pending are left as they are.
  if (outcome == Handover::Wait::Started) {
    log_line(fmt::format("update: {} -> {} ok", plan.running_version, plan.version));
    handover.let_new_run();
    return true;
  }
  log_line(fmt::format("update: {} did not start, back to {}", plan.version, plan.running_version));
  // The new process may still be running without having reported, so rollback ends it first.
  rollback(hub, fs, handover, plan.program, plan.version, plan.running_version, true);
  return true;
}

}  // namespace korvel
