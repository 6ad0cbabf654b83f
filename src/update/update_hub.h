// The self-update of one run, in one record: owned by run_app (a one-shot mode has its own) and
// handed by reference to the worker, the start-up and shutdown steps, the frame's update step,
// the tray menu, the settings window and the notice balloons. Each value has its own lock or is
// atomic, and a lock is held only to copy or replace its value, so no holder ever takes two;
// the one exception is the reported texts' lock, held while a text goes to the crash reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "core/locked.h"
#include "update/update_status.h"

namespace korvel {

// One message for the user: the balloon's title, its body and the address a click opens.
struct Notice {
  std::string text;
  std::string details;  // empty for none
  std::optional<std::string> link;
  friend bool operator==(const Notice&, const Notice&) = default;
};

struct UpdateHub {
  // What the worker found, with its refresh flag; the windows show a copy.
  UpdateStatusCell update_status;
  // The check-now request of the settings window, which wakes the worker.
  CheckRequest check_request;
  // The version of the last program file the worker staged; never cleared during a run.
  Locked<std::optional<std::string>> staged_update;
  // An install failed in this run: the worker then only announces new versions.
  std::atomic<bool> install_failed{false};
  // A refusal of the feed or of a download was already reported in this run.
  std::atomic<bool> refusal_reported{false};
  // The notices waiting to be shown, first in first out, without a size limit.
  Locked<std::deque<Notice>> notices;
  // The link of the notice shown last; a click on the balloon takes it out.
  Locked<std::optional<std::string>> notice_link;
  // "menu" or "away": the install the shutdown is to run.
  Locked<std::optional<std::string>> install_request;
  // The user chose "Restart to update" (tray menu or settings window); the update step takes it.
  std::atomic<bool> restart_to_update{false};
  // The installer's process id from --updated-from=, taken by the start-up to set its event.
  Locked<std::optional<std::uint32_t>> updated_from_pid;
  // This run is a freshly installed version on probation: a clean exit or 120 s of running
  // clears it together with update_pending.
  std::atomic<bool> rollback_guard{false};
  // The version a rollback named on this start's command line (--update-failed=) while
  // update_failed in settings.txt does not hold it yet: the rollback could not write the file.
  // Nothing is installed before it is recorded, so a broken release is never installed twice.
  Locked<std::optional<std::string>> unrecorded_failure;
  // The texts sent to the crash-report service once each (report_once).
  ReportedTexts reported_texts;
};

}  // namespace korvel
