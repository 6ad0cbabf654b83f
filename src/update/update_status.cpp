/*
 * Reads and changes the update state that several threads share, each piece under its own mutex:
 * snapshots of the status, the check request's flag and the list of reported texts.
 */
#include "update/update_status.h"

#include <algorithm>

#include "core/log.h"
#include "reports/reports.h"
#include "update/update_hub.h"

namespace korvel {

UpdateShared UpdateStatusCell::copy() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void CheckRequest::post() {
  {
    std::lock_guard lock(mutex_);
    flag_ = true;
  }
  // Notified after the unlock, so the woken waiter need not block on the mutex.
  cv_.notify_all();
}

void CheckRequest::wake() {
  { std::lock_guard lock(mutex_); }
  cv_.notify_all();
}

void report_once(UpdateHub& hub, std::string_view text) {
  ReportedTexts& reported = hub.reported_texts;
  std::lock_guard lock(reported.mutex);
  if (std::find(reported.texts.begin(), reported.texts.end(), text) != reported.texts.end()) return;
  reported.texts.emplace_back(text);
  capture_report_message(text, ReportLevel::Warning);
}

std::vector<std::string> reported_texts(const UpdateHub& hub) {
  std::lock_guard lock(hub.reported_texts.mutex);
  return hub.reported_texts.texts;
}

void unstage_update(UpdateHub& hub) {
  hub.update_status.change([](UpdateShared& s) {
    // Version and release stay as they were; change raises the refresh flag even when the state
    // was not Ready.
    if (s.state == UpdateState::Ready) s.state = UpdateState::Available;
  });
}

}  // namespace korvel
