// The update status with its refresh flag and the check request, as the self-update's worker,
// installer and user interface share them (each run's own live in its UpdateHub, update_hub.h),
// and the once-per-text warnings.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/feed_contents.h"

namespace korvel {

// The values are the ones the status has always been stored and logged with.
enum class UpdateState : std::uint8_t {
  Idle = 0,       // nothing known yet
  Checking = 1,   // a check the user asked for is running
  UpToDate = 2,   // the last check found nothing to offer
  Failed = 3,     // the last check or download failed
  Ready = 4,      // a newer version is downloaded, checked and staged
  Available = 5,  // a newer version is known but not staged
};

// The release the status announces.
struct ReleaseSummary {
  std::string version;
  std::string url;   // the download address of this platform's entry
  std::string page;  // the release's web page, else the download address again
  std::map<std::string, std::string> notes;  // language code -> release notes
};

struct UpdateShared {
  UpdateState state = UpdateState::Idle;
  std::string version;  // the version of a Ready or Available state, else empty
  std::optional<ReleaseSummary> release;
  std::optional<NewsItem> news;  // the one news entry chosen for display
};

// The update status with its lock and its refresh flag. Every writer sets the flag before it
// lets the lock go, so a reader that takes the flag and then a snapshot sees the change.
class UpdateStatusCell {
 public:
  UpdateShared copy() const;
  // Runs f on the status under the lock and sets the refresh flag after it.
  template <class F>
  void change(F&& f) {
    std::lock_guard lock(mutex_);
    f(value_);
    refresh_.store(true);
  }
  // Exchanges the refresh flag with false: true when the status changed since the last call.
  bool take_refresh() { return refresh_.exchange(false); }

 private:
  mutable std::mutex mutex_;
  UpdateShared value_;
  std::atomic<bool> refresh_{false};
};

// The check-now request of the settings window: a flag behind its own lock with a condition
// variable, set by the user interface and cleared only by the worker.
class CheckRequest {
 public:
  // Sets the flag and wakes the worker at once.
  void post();
  // Waits until the flag is set or the time has passed, then takes the flag: true when a
  // check was asked for. The wait is on the flag, so a request posted between the worker's
  // test and its sleep is never lost.
  template <class Clock, class Duration>
  bool wait_until(const std::chrono::time_point<Clock, Duration>& deadline) {
    return wait_until(deadline, [] { return false; });
  }
  // The same, also ending when stopped() holds; a wake() makes the waiter test it at once.
  template <class Clock, class Duration, class Stopped>
  bool wait_until(const std::chrono::time_point<Clock, Duration>& deadline, Stopped&& stopped) {
    std::unique_lock lock(mutex_);
    cv_.wait_until(lock, deadline, [&] { return flag_ || stopped(); });
    return std::exchange(flag_, false);
  }
  // Wakes the waiter without asking for a check (the worker is being stopped). Taking the
  // lock first means a waiter that has just tested stopped() is already asleep when told.
  void wake();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool flag_ = false;
};

struct UpdateHub;

// The texts report_once has taken in a run. Its lock is held while a text is handed to the
// crash-report client, so two threads never send one text twice.
struct ReportedTexts {
  mutable std::mutex mutex;
  std::vector<std::string> texts;  // in the order they came
};

// Sends the text to the crash-report service as a warning, once per run and text. The texts
// already sent stay recorded also while reports are off.
void report_once(UpdateHub& hub, std::string_view text);

// The texts report_once has taken in this run, in order.
std::vector<std::string> reported_texts(const UpdateHub& hub);

// After a failed install: Ready(v) becomes Available(v); other states stay.
void unstage_update(UpdateHub& hub);

}  // namespace korvel
