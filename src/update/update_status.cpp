#include "update/update_status.h"

#include <algorithm>

#include "core/log.h"
#include "reports/reports.h"
#include "update/update_hub.h"

namespace korvel {

namespace {

// The texts report_once has sent; its lock is held while a text is handed to the client, so
// two threads never send one text twice.
std::mutex REPORTED_LOCK;
std::vector<std::string> REPORTED_TEXTS;

}  // namespace

UpdateShared UpdateStatusCell::copy() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void CheckRequest::post() {
  {
    std::lock_guard lock(mutex_);
    flag_ = true;
  }
  cv_.notify_all();
}

void CheckRequest::wake() {
  { std::lock_guard lock(mutex_); }
  cv_.notify_all();
}

void report_once(std::string_view text) {
  std::lock_guard lock(REPORTED_LOCK);
  if (std::find(REPORTED_TEXTS.begin(), REPORTED_TEXTS.end(), text) != REPORTED_TEXTS.end()) return;
  REPORTED_TEXTS.emplace_back(text);
  capture_report_message(text, ReportLevel::Warning);
}

std::vector<std::string> reported_texts() {
  std::lock_guard lock(REPORTED_LOCK);
  return REPORTED_TEXTS;
}

void unstage_update(UpdateHub& hub) {
  hub.update_status.change([](UpdateShared& s) {
    if (s.state == UpdateState::Ready) s.state = UpdateState::Available;
  });
}

}  // namespace korvel
