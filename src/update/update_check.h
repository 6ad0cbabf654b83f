// One check of the update worker: fetch and verify the feed, keep its revocations and a copy
// of it, publish the news and the release, and stage the new program file when it may be
// installed here. Also the worker's loop around it. What a check needs of the world (the
// clock, curl, the program's own path) comes through UpdateEnv, so tests replace the network.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/process.h"
#include "core/workers.h"
#include "update/feed_contents.h"
#include "update/schedule.h"

namespace korvel {

constexpr std::uint64_t FEED_SIZE_LIMIT = 65536;
constexpr std::uint32_t FEED_TIME_LIMIT_S = 15;
constexpr std::uint32_t DOWNLOAD_TIME_LIMIT_S = 600;
// curl ends a transfer at its own time limit; the runner's bound behind it only catches a curl
// that hangs anyway.
constexpr std::chrono::seconds CURL_OVERRUN{30};

struct SettingsText;
struct UpdateHub;

// Whether the updates choice of settings.txt as read lets the program check and download by
// itself: "1" or no line. "0", a value not understood, an updates line that is not UTF-8 text
// and a file that cannot be read all withhold it (checks only when asked, a release announced
// but never downloaded or installed): the user's no must hold where it cannot be told apart.
// The worker, the start-up install and the settings window all go by it.
bool automatic_updates_on(const SettingsText& settings);

class UpdateEnv {
 public:
  // The system time, in hundred nanoseconds since 1601.
  virtual std::int64_t wall_now() = 0;
  // Runs a curl command to its end within the limit.
  virtual ProcessResult run(const ProcessCommand& command, std::chrono::milliseconds limit) = 0;
  virtual std::string_view feed_url() = 0;
  // The running program file; nothing when its path cannot be known whole.
  virtual std::optional<std::filesystem::path> own_exe() = 0;
  // check_exe_version of a downloaded or staged file.
  virtual bool exe_version_ok(const std::filesystem::path& file, std::string_view version) = 0;
  // The worker is told to stop: a curl that runs now or later is ended at once.
  virtual void stop_runs() {}
  // True once stop_runs was called: what the ended run gave is then no answer to act on.
  virtual bool stopping() { return false; }

 protected:
  ~UpdateEnv() = default;
};

// The system's: the wall clock, the process runner (cancelled by stop_runs), the built-in feed
// address.
UpdateEnv& system_update_env();

// The system's curl (the System32 folder's curl.exe, as the weather runs it) as a command
// without arguments yet, started without a window.
ProcessCommand curl_command();

// One check, published in the hub; true when the feed verified (the schedule counts that as a
// success, whatever the rest of the check did).
bool run_update_check(UpdateHub& hub, UpdateEnv& env, bool manual);

// Staging of an offered entry: reuses a staged file that still passes the checks, else
// downloads it to {version}.part, checks it and renames it to {version}.exe. Nothing when the
// file is staged, else the refusal's reason.
std::optional<std::string> stage_download(UpdateEnv& env, const Asset& entry, std::string_view version);

// One pass of the worker's loop: runs the check when it is asked for or due, then sets the
// schedule from its outcome.
void update_worker_pass(UpdateHub& hub, UpdateSchedule& schedule, UpdateEnv& env, bool manual);

// The worker's loop until it is told to stop: a pass, then a wait of WORKER_WAIT from which the
// hub's check request or the stop wakes it at once.
void run_update_worker(UpdateHub& hub, UpdateEnv& env, const StopToken& stop);

// Starts the worker on the system's world as the thread "update", publishing in the hub, which
// must outlive the workers; the shutdown stops and joins it with the other workers. A worker
// that cannot be started is left out: the program runs on without updates.
void start_update_worker(UpdateHub& hub, Workers& workers);

}  // namespace korvel
