/*
 * Runs the update steps of a start in a fixed order: report the last update or rollback, count
 * this start of a new version or go back to the old one, remove leftovers, then install a staged
 * file. The count lives in the update_pending setting, so it survives a crash, while the hub holds
 * the probation flag and a failure not yet recorded. A clean exit on probation clears the pending
 * record; a start that ends before that is counted again next time. A true result from either
 * handover ends the sequence at once.
 */
#include "update/update_start.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "core/i18n.h"
#include "core/log.h"
#include "core/os.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/version.h"
#include "update/feed.h"
#include "update/feed_contents.h"
#include "update/install.h"
#include "update/trust.h"
#include "update/update_hub.h"
#include "update/update_check.h"
#include "update/update_notices.h"
#include "update/update_paths.h"

namespace korvel {

namespace {

constexpr std::string_view UPDATED_FROM = "--updated-from=";
constexpr std::string_view UPDATE_FAILED = "--update-failed=";

// The rest of the first argument that begins with the prefix.
std::optional<std::string> arg_value(std::span<const std::string> args, std::string_view prefix) {
  for (const std::string& a : args) {
    if (a.starts_with(prefix)) return a.substr(prefix.size());
  }
  return std::nullopt;
}

// The notes of the stored feed's release when that release is the running version.
std::string release_notes(const std::filesystem::path& updates_folder) {
  const os::FileRead stored = os::read_file(updates_folder / "feed.json");
  if (stored.status != os::ReadStatus::Ok) return {};
  // The stored copy is verified again here, since the file may have changed on disk after the
  // check that wrote it. Any failure only leaves the notice without notes.
  const std::optional<TrustAnchors> anchors = stored_trust_anchors();
  if (!anchors) return {};
  const auto feed = verify_feed(stored.bytes, *anchors);
  if (!feed || !feed->release || feed->release->version != PROGRAM_VERSION) return {};
  return notes_for(feed->release->notes, lang_code(ui_language())).value_or(std::string());
}

void report_update_done(UpdateHub& hub, std::string_view value, const std::filesystem::path& updates_folder) {
  const std::size_t colon = value.find(':');
  // "2.1.0:5120" gives the version 2.1.0 and the process id 5120. Without a colon, substr takes
  // the whole value as the version and no id is stored.
  const std::string_view previous = value.substr(0, colon);
  hub.updated_from_pid.replace(colon == std::string_view::npos ? std::nullopt : parse_u32(value.substr(colon + 1)));
  // The text comes from the command line: only a version reaches the log as it stands.
  if (parse_version(previous)) {
    log_line(fmt::format("update: running {}, updated from {}", PROGRAM_VERSION, previous));
  } else {
    log_line(fmt::format("update: running {}, updated from an unknown version", PROGRAM_VERSION));
  }
  push_notice(hub, fill_update_text(tr("upd.done"), PROGRAM_VERSION), release_notes(updates_folder), std::nullopt);
}

void report_rolled_back(UpdateHub& hub, std::string_view version) {
  if (!parse_version(version)) {
    log_line("update: --update-failed= names no version, no notice");
    return;
  }
  push_notice(hub, fill_update_text(tr("upd.rolled_back"), version), {}, std::nullopt);
}

// The rollback that started this run recorded the failed version, unless settings.txt could not
// take it then: until it holds it, this run records it.
void keep_failed_version(UpdateHub& hub, std::string_view arg) {
  const std::string_view version = trim_ws(arg);
  if (!parse_version(version)) return;
  // The hub gets the version before the attempt to write it, because record_failed_update reads it
  // from there and empties it only on success. If the write fails, the version stays there to hold
  // back installs.
  hub.unrecorded_failure.replace(std::string(version));
  if (record_failed_update(hub) != FailureRecord::Recorded) {
    log_line(fmt::format(
        "update: settings.txt cannot record yet that {} did not start; nothing is installed until it can", version));
  }
}

// A missing setting and a malformed one both count as no pending update.
std::optional<PendingUpdate> stored_pending() {
  return parse_pending_update(settings_get("update_pending").value_or(std::string()));
}

void sweep_updates_folder(const StartEnv& env, FsOps& fs) {
  // Names are gathered first and removed after the walk, because it is unspecified whether a
  // directory iterator notices entries deleted while it runs.
  std::vector<std::filesystem::path> doomed;
  std::error_code ec;
  std::filesystem::directory_iterator it(env.updates_folder, ec);
  if (ec) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // The update writes files only: a folder of that name is someone else's.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    if (left_behind(path_text(it->path().filename()), PROGRAM_VERSION)) doomed.push_back(it->path());
  }
  for (const auto& p : doomed) {
    const std::string name = path_text(p.filename());
    if (fs.remove(p)) {
      log_line(fmt::format("update: removed {} from the update folder", name));
    } else {
      log_line(fmt::format("update: could not remove {} from the update folder", name));
    }
  }
}

}  // namespace

FailureRecord record_failed_update(UpdateHub& hub) {
  const std::optional<std::string> version = hub.unrecorded_failure.copy();
  if (!version) return FailureRecord::Recorded;
  const SettingsText now = settings_load();
  // Without a readable text there is nothing to compare or edit, so the failure stays in the hub
  // for a later call.
  if (now.state == SettingsState::Unreadable) return FailureRecord::Unreadable;
  // A file that already names this version, as when the rollback managed to write it, counts as
  // recorded without another write.
  if (settings_text_get(now.text, "update_failed") != *version) {
    if (!settings_edit([&](const std::string& text) { return settings_text_set(text, "update_failed", *version); })) {
      return FailureRecord::NotWritten;
    }
    log_line(fmt::format("update: recorded that {} did not start", *version));
  }
  // Reached only when the setting holds the version, either found there or just written.
  hub.unrecorded_failure.replace(std::nullopt);
  return FailureRecord::Recorded;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  // Only one sign is taken off: "+7" gives 7, while "++7" fails at the second sign and "+" alone
  // is empty.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps n within 32 bits before the next multiplication, so the
    // 64-bit sum cannot overflow. 4294967295 passes and 4294967296 is refused at its last digit.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

std::optional<PendingUpdate> parse_pending_update(std::string_view text) {
  const std::size_t first = text.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find('|', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(second + 1);
  // The count ends at a third bar if there is one, and what follows is ignored: "2.1.0|2.0.4|3|x"
  // gives 2.1.0, 2.0.4 and 3. With fewer than two bars the record is refused.
  rest = rest.substr(0, rest.find('|'));
  const auto count = parse_u32(rest);
  if (!count) return std::nullopt;
  return PendingUpdate{std::string(text.substr(0, first)), std::string(text.substr(first + 1, second - first - 1)), *count};
}

std::optional<std::string> notes_for(const std::map<std::string, std::string>& notes, std::string_view code) {
  auto found = notes.find(std::string(code));
  if (found == notes.end()) found = notes.find("en");
  if (found == notes.end()) return std::nullopt;
  return found->second;
}

bool left_behind(std::string_view name, std::string_view running_version) {
  if (name.ends_with(".part") || name.starts_with("check-")) return true;
  if (name.ends_with(".exe") || name.ends_with(".zip")) {
    // Only a name the update could have given (a version, as the feed's text is trimmed) is
    // the update's own; a user's notes.zip is not.
    const std::string_view stem = name.substr(0, name.size() - 4);
    // With 2.1.0 running, 2.0.4.exe and 2.1.0.exe are leftovers, while 2.2.0.exe stays because it
    // may be a staged update.
    return stem == trim_ws(stem) && version_at_most(stem, running_version);
  }
  return false;
}

UpdateArgs parse_update_args(std::span<const std::string> args) {
  UpdateArgs u;
  u.updated_from = arg_value(args, UPDATED_FROM);
  u.update_failed = arg_value(args, UPDATE_FAILED);
  // The program path comes first and is never an option.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.starts_with(UPDATE_FAILED)) u.failed_versions.emplace_back(trim_ws(arg.substr(UPDATE_FAILED.size())));
  }
  return u;
}

bool update_at_start(UpdateHub& hub, const StartEnv& env, FsOps& fs, StartHandover& handover) {
  if (const auto& from = env.args.updated_from) report_update_done(hub, *from, env.updates_folder);
  if (const auto& failed = env.args.update_failed) {
    report_rolled_back(hub, *failed);
    keep_failed_version(hub, *failed);
  }

  // Without a known program path the companion files cannot be named, so counting, rollback and
  // their removal are all skipped.
  if (env.program) {
    const std::filesystem::path old = with_suffix(*env.program, ".old");
    const bool old_exists = fs.exists(old);
    // A record that names another version says nothing about this program file, so it is neither
    // counted nor rolled back.
    if (const auto pending = stored_pending(); pending && pending->new_version == PROGRAM_VERSION) {
      // The stored count covers the starts before this one. A start that finds 2 writes 3 and
      // carries on; the next one finds 3 and rolls back, provided .old is there to go back to.
      if (old_exists && pending->count >= 3) {
        log_line(fmt::format("update: {} did not start, back to {}", pending->new_version, pending->old_version));
        handover.roll_back(*env.program, *pending);
        return true;
      }
      // Saturating: without .old the count only grows, and must stay readable.
      const std::uint32_t next = pending->count == std::numeric_limits<std::uint32_t>::max() ? pending->count : pending->count + 1;
      // The new count is written this early so that a crash in any later step of the start is
      // still counted.
      settings_set("update_pending", fmt::format("{}|{}|{}", pending->new_version, pending->old_version, next));
      hub.rollback_guard.store(true);
    }
    // A folder left without its program file gets .old back before .old can be deleted, and
    // .old stays for as long as it is the only copy.
    const bool program_in_place = restore_missing_program(fs, *env.program);
    // Any readable pending record keeps .old, even one naming another version, since going back
    // depends on that file.
    if (!stored_pending() && program_in_place) fs.remove(old);
    fs.remove(with_suffix(*env.program, ".bad"));
  }

  // The sweep comes before the install and spares files of newer versions, so a staged update is
  // still there to be installed.
  sweep_updates_folder(env, fs);

  const SettingsText settings = settings_load();
  const std::optional<std::string> updates = settings_text_get(settings.text, "updates");
  // This only logs a value that is not understood; the decision, which treats it like "0", is made
  // by automatic_updates_on.
  if (updates && *updates != "0" && *updates != "1") log_bad_setting("settings", "updates", *updates, "0");
  // A start that follows an install does not install again, so versions cannot hand over to each
  // other in an unbroken chain.
  if (automatic_updates_on(settings) && !env.args.updated_from) {
    if (handover.install_at_launch()) return true;
  }
  return false;
}

void clear_rollback_guard_at_exit(UpdateHub& hub) {
  // exchange reads and clears the flag in one step, so the record is cleared by one caller only,
  // and a run not on probation leaves the setting untouched.
  if (!hub.rollback_guard.exchange(false)) return;
  clear_update_pending();
  log_line("update: clean exit, rollback guard cleared");
}

}  // namespace korvel
