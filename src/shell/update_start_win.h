// The self-update's steps of the start-up and of the shutdown on Windows, around the
// single-instance mutex.
#pragma once

#include "core/handles_win.h"
#include "update/update_hub.h"
#include "update/update_start.h"

namespace korvel {

// The update handling of a start, before any window, on the run's update state: true when
// another process took over and this one must end now (the mutex is then closed).
bool update_at_start_win(UpdateHub& hub, UniqueHandle& mutex, const UpdateArgs& args);

// Tells the installer that started this process that it runs: sets the event named by the
// process id of --updated-from=, which the start-up left in the hub. A missing event is silent.
void signal_updated_instance(UpdateHub& hub);

// The install the main loop was ended for, as the hub asks for it. True when nothing was handed
// over and the program is to start itself again (the mutex is then to be released first).
bool install_at_shutdown(UpdateHub& hub, UniqueHandle& mutex, const UpdateArgs& args);

// At the end of a run: when an install or a rollback of this run left the program file missing
// with .old beside it, .old is put back while this process still runs from it.
void restore_program_at_exit();

}  // namespace korvel
