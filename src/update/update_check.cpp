#include "update/update_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "core/log.h"
#include "core/os.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/version.h"
#include "update/comma_list.h"
#include "update/curl.h"
#include "update/feed.h"
#include "update/feed_build.h"
#include "update/file_checks.h"
#include "update/trust.h"
#include "update/update_hub.h"
#include "update/update_paths.h"
#include "update/update_status.h"

namespace korvel {
namespace {

class SystemUpdateEnv final : public UpdateEnv {
 public:
  std::int64_t wall_now() override { return os::system_time_filetime(); }
  ProcessResult run(const ProcessCommand& command, std::chrono::milliseconds limit) override {
    return run_and_capture(command, limit, &cancel_);
  }
  std::string_view feed_url() override { return update_feed_url(); }
  std::optional<std::filesystem::path> own_exe() override { return own_exe_path(); }
  bool exe_version_ok(const std::filesystem::path& file, std::string_view version) override {
    return check_exe_version(file, version);
  }
  void stop_runs() override { cancel_.cancel(); }
  bool stopping() override { return cancel_.cancelled(); }

 private:
  ProcessCancel cancel_;
};

// curl's exit code for an answer larger than --max-filesize.
constexpr std::uint32_t CURL_FILE_TOO_LARGE = 63;

std::chrono::milliseconds curl_bound(std::uint32_t time_limit_s) {
  return std::chrono::seconds(time_limit_s) + CURL_OVERRUN;
}

// A check without a usable answer: an automatic one keeps an offer the user can still act on.
void show_failed(UpdateHub& hub, bool manual) {
  hub.update_status.change([&](UpdateShared& s) {
    if (!manual && (s.state == UpdateState::Ready || s.state == UpdateState::Available)) return;
    s.state = UpdateState::Failed;
    s.version.clear();
  });
}

// Reports the first refusal of a run; later ones are only logged.
void report_first_refusal(UpdateHub& hub, const std::string& line) {
  if (!hub.refusal_reported.exchange(true)) report_once(hub, line);
}

bool reported_feed_error(FeedError e) {
  return e == FeedError::Signature || e == FeedError::RevokedKey || e == FeedError::RevokesRootKey;
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += ',';
    out += id;
  }
  return out;
}

void store_revocations(const std::vector<std::string>& fresh) {
  // Read and written under the writer's lock: a revocation stored before is never dropped, also
  // when another program held the file a moment earlier.
  std::string merged;
  const bool saved = settings_edit([&](const std::string& text) {
    merged = merge_revoked_ids(settings_text_get(text, "revoked_keys").value_or(""), fresh);
    return settings_text_set(text, "revoked_keys", merged);
  });
  log_line(fmt::format("update: key revoked ({})", join(fresh)));
  if (!saved) return;
  const std::vector<std::string> stored = split_comma_list(merged);
  std::vector<std::string> left_out;
  for (const auto& id : fresh) {
    if (is_key_id(id) && std::find(stored.begin(), stored.end(), id) == stored.end()) left_out.push_back(id);
  }
  if (!left_out.empty()) log_line(fmt::format("update: revoked list is full, not stored ({})", join(left_out)));
}

void publish(UpdateHub& hub, const ReleaseSummary& summary, UpdateState state) {
  hub.update_status.change([&](UpdateShared& s) {
    s.release = summary;
    s.state = state;
    s.version = summary.version;
  });
}

// Read again at each use: the settings window changes the choice during the run.
bool automatic_updates_withheld() { return !automatic_updates_on(settings_load()); }

// The announce-only rule: the release may not be downloaded and installed here.
bool announce_only(const UpdateHub& hub, UpdateEnv& env, const Release& release) {
  if (!updates_from(release, PROGRAM_VERSION)) return true;
  const auto exe = env.own_exe();
  if (!exe || !write_test(*exe)) return true;
  if (automatic_updates_withheld()) return true;
  return hub.install_failed.load();
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

bool automatic_updates_on(const SettingsText& settings) {
  // While another program holds settings.txt (or the updates line is not UTF-8 text) a "0" in it
  // cannot be seen.
  if (settings.unread("updates")) return false;
  const std::optional<std::string> value = settings_text_get(settings.text, "updates");
  return !value || *value == "1";
}

UpdateEnv& system_update_env() {
  static SystemUpdateEnv env;
  return env;
}

ProcessCommand curl_command() { return ProcessCommand{system_program("curl"), {}, true}; }

std::optional<std::string> stage_download(UpdateEnv& env, const Asset& entry, std::string_view version) {
  const std::filesystem::path dir = updates_dir();
  const std::filesystem::path staged = dir / text_path(std::string(version) + ".exe");
  const std::filesystem::path part = dir / text_path(std::string(version) + ".part");
  if (os::exists(staged) && !check_download(staged, entry.size, entry.sha256) && env.exe_version_ok(staged, version)) {
    return std::nullopt;
  }
  remove_quietly(part);
  ProcessCommand command = curl_command();
  command.args = curl_args(entry.url, entry.size, DOWNLOAD_TIME_LIMIT_S, part);
  // A curl that cannot tell the size up front would otherwise write on for all of its 600 s.
  command.out_file = WatchedFile{part, entry.size};
  const ProcessResult r = env.run(command, curl_bound(DOWNLOAD_TIME_LIMIT_S));
  if (r.status != ProcessStatus::Exited && r.status != ProcessStatus::TimedOut) {
    remove_quietly(part);
    return fmt::format("download: {}", r.error);
  }
  if (r.status == ProcessStatus::TimedOut || r.exit_code != 0) {
    remove_quietly(part);
    const std::string said = r.status == ProcessStatus::TimedOut ? r.error : narrow(wide(r.err));
    return fmt::format("download: {}", trim_ws(std::string_view(said).substr(0, said.find('\0'))));
  }
  if (const auto failed = check_download(part, entry.size, entry.sha256)) {
    remove_quietly(part);
    return std::string(*failed);
  }
  if (!env.exe_version_ok(part, version)) {
    remove_quietly(part);
    return std::string("version");
  }
  if (const std::uint32_t e = os::rename_replace(part, staged)) return fmt::format("rename: {}", os::error_text(e));
  return std::nullopt;
}

bool run_update_check(UpdateHub& hub, UpdateEnv& env, bool manual) {
  log_line(fmt::format("update: check ({}, {})", PROGRAM_VERSION, kFeedPlatform));
  if (manual) {
    hub.update_status.change([](UpdateShared& s) {
      s.state = UpdateState::Checking;
      s.version.clear();
    });
  }
  ProcessCommand command = curl_command();
  command.args = curl_args(env.feed_url(), FEED_SIZE_LIMIT, FEED_TIME_LIMIT_S, std::nullopt);
  // A curl that cannot tell the size up front (an answer without a length) would otherwise
  // fill memory for all of its 15 s.
  command.out_limit = FEED_SIZE_LIMIT;
  const ProcessResult answer = env.run(command, curl_bound(FEED_TIME_LIMIT_S));
  // Ended by the shutdown: nothing was learnt, so nothing is shown.
  if (env.stopping()) return false;
  if (!answer.exited() || answer.exit_code != 0 || answer.out.size() > FEED_SIZE_LIMIT) {
    const bool too_large = answer.status == ProcessStatus::OutputTooLong || answer.out.size() > FEED_SIZE_LIMIT ||
                           (answer.exited() && answer.exit_code == CURL_FILE_TOO_LARGE);
    if (too_large) log_line(fmt::format("update: feed larger than {} bytes, not read", FEED_SIZE_LIMIT));
    show_failed(hub, manual);
    return false;
  }
  const std::string& body = answer.out;
  const std::optional<TrustAnchors> anchors = stored_trust_anchors();
  if (!anchors) {
    log_line("update: settings.txt cannot be read, feed not checked");
    show_failed(hub, manual);
    return false;
  }
  auto feed = verify_feed(body, *anchors);
  if (!feed) {
    const std::string line = fmt::format("update: feed refused ({})", feed_error_text(feed.error()));
    log_line(line);
    if (reported_feed_error(feed.error())) report_first_refusal(hub, line);
    show_failed(hub, manual);
    return false;
  }
  if (!feed->new_revoked_ids.empty()) store_revocations(feed->new_revoked_ids);

  const std::filesystem::path dir = updates_dir();
  os::write_file(dir / "feed.json", body);

  const UpdateContext context = update_context(iso_date_from_filetime(env.wall_now()));
  std::optional<NewsItem> news = choose_news(feed->news, context);
  hub.update_status.change([&](UpdateShared& s) { s.news = std::move(news); });

  const std::optional<Release>& release = feed->release;
  const std::optional<Asset> entry = offered_entry(release, context);
  if (!entry) {
    const bool newer = release && is_newer_version(release->version, context.version);
    if (newer && release->version == context.update_failed) {
      log_line(fmt::format("update: skipping {} (it did not start here before)", release->version));
    } else if (newer && std::find(release->plain_http_platforms.begin(), release->plain_http_platforms.end(),
                                  context.platform) != release->plain_http_platforms.end()) {
      log_line(fmt::format("update: {} refused (its download address is not https)", release->version));
    } else {
      log_line(fmt::format("update: up to date ({})", context.version));
    }
    // Also a staged version is no longer Ready: the installer goes by the feed just stored,
    // which offers nothing, so a restart to update would install nothing.
    hub.update_status.change([](UpdateShared& s) {
      s.state = UpdateState::UpToDate;
      s.version.clear();
    });
    return true;
  }
  log_line(fmt::format("update: {} available", release->version));
  const ReleaseSummary summary{release->version, entry->url, release->page.value_or(entry->url), release->notes};
  if (announce_only(hub, env, *release)) {
    publish(hub, summary, UpdateState::Available);
    return true;
  }
  if (const auto reason = stage_download(env, *entry, release->version)) {
    if (env.stopping()) return true;
    const std::string line = fmt::format("update: download refused ({})", *reason);
    log_line(line);
    report_first_refusal(hub, line);
    hub.update_status.change([](UpdateShared& s) {
      s.state = UpdateState::Failed;
      s.version.clear();
    });
    return true;
  }
  log_line(fmt::format("update: {} downloaded, staged", release->version));
  hub.staged_update.replace(release->version);
  publish(hub, summary, UpdateState::Ready);
  return true;
}

void update_worker_pass(UpdateHub& hub, UpdateSchedule& schedule, UpdateEnv& env, bool manual) {
  if (!manual) {
    if (!check_due(schedule, env.wall_now())) return;
    // Automatic checks are off (or the setting cannot be read now): the check stays due, and
    // the setting is read again next pass.
    if (automatic_updates_withheld()) return;
  }
  const bool verified = run_update_check(hub, env, manual);
  if (env.stopping()) return;
  if (const auto hours = schedule_after_check(schedule, verified, env.wall_now())) {
    log_line(fmt::format("update: no answer, next in {} h", *hours));
  }
}

void run_update_worker(UpdateHub& hub, UpdateEnv& env, const StopToken& stop) {
  if (!stop.on_stop([&hub, &env] {
        env.stop_runs();
        hub.check_request.wake();
      })) {
    return;
  }
  UpdateSchedule schedule = first_schedule(env.wall_now());
  bool manual = false;
  while (!stop.stop_requested()) {
    update_worker_pass(hub, schedule, env, manual);
    manual = hub.check_request.wait_until(std::chrono::steady_clock::now() + WORKER_WAIT, [&] { return stop.stop_requested(); });
  }
}

void start_update_worker(UpdateHub& hub, Workers& workers) {
  workers.start("update", [&hub](const StopToken& stop) { run_update_worker(hub, system_update_env(), stop); });
}

}  // namespace korvel
