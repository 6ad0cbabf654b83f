// The screen-sharing watcher's thread, stopped as the shutdown stops it: asked to stop, then
// joined by the user-interface thread, which from then on serves none of its windows.
#include "shell/sharing_watch_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "core/handles_win.h"
#include "core/workers.h"
#include "support/desktop_win.h"
#include "support/messages_win.h"
#include "support/scoped_data_dir.h"
#include "ui/shell_state.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// A visible window of this thread, as the overlay is one of the user-interface thread's, with
// the shy mode that looks for sharing; both put back when the test ends.
class OwnWindowWhileSharingIsWatched {
 public:
  OwnWindowWhileSharingIsWatched()
      : window_(CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Korvel", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr)),
        shy_(SHY_MODE.exchange(ShyMode::WhileSharing)) {}
  ~OwnWindowWhileSharingIsWatched() {
    // A watcher still waiting on the window gets its answer here and ends.
    test::pump_messages_for(200ms);
    DestroyWindow(window_);
    SHY_MODE = shy_;
  }
  HWND window() const { return window_; }

 private:
  HWND window_;
  ShyMode shy_;
};

// The watcher's first check runs as it starts, before it looks at the stop, and meets the
// window while this thread, joining, serves no message: a title read that waits on this thread
// holds the watcher past any bound. It must stop at once. The bound only fails a watcher that
// never stops.
TEST(SharingThread, StopsAtOnceWhileTheProgramsOwnWindowsGoUnserved) {
  test::ScopedDataDir dir;
  const OwnWindowWhileSharingIsWatched own;
  ASSERT_NE(own.window(), nullptr);
  Workers workers;
  ASSERT_EQ(workers.start("sharing", [](const StopToken& stop) { sharing_watch(stop, false); }), std::nullopt);
  EXPECT_TRUE(workers.stop_and_join(test::WAIT_BOUND));
}

}  // namespace
}  // namespace korvel
