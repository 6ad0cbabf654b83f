/*
 * Joins the update logic to the running Windows process: its program path, the updates directory,
 * the single-instance mutex and the named event. At the start, update_at_start decides and calls
 * back through SystemStartHandover to roll back or install. Later steps act on what the hub holds,
 * and do nothing when it holds no request.
 */
#include "shell/update_start_win.h"

#include "core/text.h"
#include "update/install_win.h"
#include "update/update_paths.h"
#include "update/update_start.h"

namespace korvel {
namespace {

// The start's hand-overs with the single-instance mutex, which either may close.
class SystemStartHandover final : public StartHandover {
 public:
  // Only references are kept, so the hub, the mutex and the arguments must outlive this object;
  // update_at_start_win uses it for a single call.
  SystemStartHandover(UpdateHub& hub, UniqueHandle& mutex, const UpdateArgs& args)
      : hub_(hub), mutex_(mutex), args_(args) {}

  void roll_back(const std::filesystem::path& program, const PendingUpdate& pending) override {
    // The previous version must be able to take the mutex when it starts.
    WinHandover handover(mutex_);
    handover.release_mutex();
    rollback(hub_, system_fs(), handover, program, pending.new_version, pending.old_version, false);
  }

  bool install_at_launch() override { return install_update(hub_, mutex_, "launch", args_.failed_versions); }

 private:
  UpdateHub& hub_;
  UniqueHandle& mutex_;
  const UpdateArgs& args_;
};

}  // namespace

bool update_at_start_win(UpdateHub& hub, UniqueHandle& mutex, const UpdateArgs& args) {
  const StartEnv env{args, own_exe_path(), updates_dir()};
  SystemStartHandover handover(hub, mutex, args);
  return update_at_start(hub, env, system_fs(), handover);
}

void signal_updated_instance(UpdateHub& hub) {
  const std::optional<std::uint32_t> pid = hub.updated_from_pid.take();
  if (!pid) return;
  const std::u16string name = wide(updated_event_name(*pid));
  // wchar_t is 16 bits wide on Windows, which lets the UTF-16 name be passed by a cast. Setting
  // the event needs no more than the modify right.
  const UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, reinterpret_cast<const wchar_t*>(name.c_str())));
  if (event == nullptr) return;
  SetEvent(event.get());
}

bool install_at_shutdown(UpdateHub& hub, UniqueHandle& mutex, const UpdateArgs& args) {
  const std::optional<std::string> reason = hub.install_request.take();
  if (!reason) return false;
  // The result is inverted: an install that was handed over gives false, a failed one gives true
  // so that the program starts again.
  return !install_update(hub, mutex, *reason, args.failed_versions);
}

void restore_program_at_exit() {
  // Without a known program path there is nothing to look for, and the step is skipped.
  if (const auto program = own_exe_path()) restore_missing_program(system_fs(), *program);
}

}  // namespace korvel
