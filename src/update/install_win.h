// The installer's Windows side: the hand-over through the named event, the new process and
// the single-instance mutex, and install_update as start-up and shutdown call it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/handles_win.h"
#include "update/install.h"

namespace korvel {

class WinHandover final : public Handover {
 public:
  // Works on the caller's single-instance mutex: release_mutex closes it, leaving it empty.
  explicit WinHandover(UniqueHandle& mutex) : mutex_(mutex) {}
  WinHandover(const WinHandover&) = delete;
  WinHandover& operator=(const WinHandover&) = delete;

  std::optional<std::string> create_event() override;
  void close_event() override;
  void release_mutex() override;
  std::optional<std::string> start_new(const std::filesystem::path& program, const std::string& arg) override;
  Wait wait_new(std::chrono::milliseconds limit) override;
  void end_new(std::chrono::milliseconds limit) override;
  void let_new_run() override;
  std::optional<std::string> start_detached(const std::filesystem::path& program, const std::string& arg) override;

  // The new version's process while it is kept (null otherwise): the tests let it end before
  // the wait begins.
  HANDLE new_process() const { return process_.process.get(); }

 private:
  UniqueHandle& mutex_;
  UniqueHandle event_;
  ProcessHandles process_;
};

// Installs the staged update when the stored feed and the staged file still pass, and hands
// over to it. True when this process must end at once (the mutex handle is then closed and
// empty); false when nothing was installed (the handle is untouched). failed_versions: those
// this start was told did not start (UpdateArgs), which are not installed again.
bool install_update(UpdateHub& hub, UniqueHandle& mutex, std::string_view reason,
                    const std::vector<std::string>& failed_versions);

}  // namespace korvel
