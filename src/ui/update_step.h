// The self-update's part of a main-loop frame, run once a second: the failed version that a
// rollback could not record, the rollback guard of a version that has run long enough, the
// notices of a new version and of a news entry, the next balloon when the user can see it, and
// the install request of "Restart to update" or of a long absence.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "update/update_notices.h"

namespace korvel {

using UpdateClock = std::chrono::steady_clock;

// How long a new version runs before it counts as good, and how long the user is away before
// a staged update installs by itself.
constexpr std::chrono::seconds SETTLED_AFTER{120};
constexpr std::chrono::seconds AWAY_INSTALL_AFTER{600};
constexpr std::chrono::seconds UPDATE_STEP_EVERY{1};
// How long a failed write of the version a rollback named waits before the next: the write may
// wait seconds on a file another program holds.
constexpr std::chrono::seconds RECORD_AGAIN_AFTER{60};

// The user-interface thread's record, made at the first main-loop frame.
struct WinUpdateState {
  UpdateClock::time_point created;
  UpdateClock::time_point last_run;  // starts before created, so the first step runs at once
  std::optional<UpdateClock::time_point> away_since;
  UpdateClock::time_point record_again_at;  // a failed version is not written before then
};

WinUpdateState new_update_state(UpdateClock::time_point now);

// The facts of one frame.
struct UpdateFrame {
  UpdateClock::time_point now;
  bool away = false;         // the frame step has a pause reason (locked, asleep, screen saver)
  bool full_screen = false;  // a monitor is paused for a full-screen or maximised window
};

// Where the step shows a notice (keeping its link in the hub for a click) and finds the program
// file; the shell gives the tray balloon.
class UpdateStepSystem {
 public:
  virtual void show_balloon(UpdateHub& hub, const Notice& notice) = 0;
  virtual std::optional<std::filesystem::path> program() = 0;

 protected:
  ~UpdateStepSystem() = default;
};

// The step on the run's update state. True when an install was requested and the main loop is
// to end.
bool update_step(UpdateHub& hub, WinUpdateState& state, const UpdateFrame& frame, UpdateStepSystem& system);

}  // namespace korvel
