// korvel.exe watching for screen sharing: another program's window titled as a meeting
// program's sharing frame makes the snowmen (and with shy_snow the snow) hide until it closes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/handles_win.h"
#include "core/text_win.h"
#include "support/desktop_win.h"
#include "support/helper_exe.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

constexpr auto BOUND = 40s;
constexpr DWORD BOUND_MS = 40000;

// The titled window helper, shown or hidden; ended with the scope.
class TitledWindow {
 public:
  TitledWindow(const std::string& title, bool hidden) {
    const std::wstring exe = to_wide(test::helper_exe("titled_window"));
    std::wstring command = L"\"" + exe + L"\" \"" + to_wide(title) + L"\"" + (hidden ? L" hidden" : L"");
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      process_ = UniqueHandle(pi.hProcess);
      pid_ = pi.dwProcessId;
    }
  }
  ~TitledWindow() { end(); }

  // Waits until the helper's window exists, visible or not.
  bool ready() const {
    return process_ && test::wait_for("the titled window", [&] { return !test::process_windows(pid_).empty(); });
  }
  void end() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), 5000);
    process_.reset();
  }

 private:
  UniqueHandle process_;
  DWORD pid_ = 0;
};

std::vector<std::string> shy_lines() {
  std::vector<std::string> out;
  for (const std::string& l : test::log_texts()) {
    if (l.starts_with("shy: ")) out.push_back(l);
  }
  return out;
}

TEST(SharingApp, AMeetingFrameHidesTheSnowUntilItCloses) {
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())) << test::korvel_exe();
  test::ScopedDataDir dir;
  // No window of the first run shows over the desktop that is watched.
  test::write_all(dir.base() / "Korvel" / "settings.txt", "intro=1\nwelcomed=1\n");
  const UniqueHandle app = test::start_korvel(L"--cpu --ignore-away");
  ASSERT_TRUE(app);
  const test::EndIfRunning stop{app.get()};
  const DWORD pid = GetProcessId(app.get());
  HWND tray = nullptr;
  ASSERT_TRUE(test::wait_for("Korvel's tray window", [&] {
    return (tray = test::process_window(pid, L"KorvelTray")) != nullptr;
  }, BOUND));
  ASSERT_TRUE(test::wait_for("the first frames", [] { return test::has_log_line("mouse hook installed"); }, BOUND));

  {
    // A hidden window with the title shows no sign: three checks pass without a line.
    TitledWindow hidden("ZOOM Sharing Frame Window", true);
    ASSERT_TRUE(hidden.ready());
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(shy_lines().empty());
  }

  TitledWindow frame("ZOOM Sharing Frame Window", false);
  ASSERT_TRUE(frame.ready());
  ASSERT_TRUE(test::wait_for("sharing on", [] { return test::has_log_line("shy: sharing=true"); }, BOUND));
  // No dressed snowman waits to walk off, so the snow hides with the snowmen at once.
  ASSERT_TRUE(test::wait_for("the snow hidden", [] { return test::has_log_line("pause: sharing screen"); }, BOUND));
  frame.end();
  ASSERT_TRUE(test::wait_for("sharing off", [] { return test::has_log_line("shy: sharing=false"); }, BOUND));
  // The snowmen come back a few seconds after the sharing ended, and the snow with them.
  ASSERT_TRUE(test::wait_for("the snow back", [] { return test::has_log_line("resume (was: sharing screen)"); }, BOUND));
  EXPECT_EQ(shy_lines(), (std::vector<std::string>{"shy: share sign window title", "shy: sharing=true",
                                                   "shy: sharing=false"}));

  PostMessageW(tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app, BOUND_MS), std::optional<DWORD>(0));
}

TEST(SharingApp, ARunThatEndsByItselfNeverLooks) {
  test::ScopedDataDir dir;
  TitledWindow banner("Ann Lee is sharing your screen.", false);
  ASSERT_TRUE(banner.ready());
  const UniqueHandle app = test::start_korvel(L"--cpu --ignore-away --exit-after 3");
  ASSERT_TRUE(app);
  const test::EndIfRunning stop{app.get()};
  EXPECT_EQ(test::wait_exit(app, BOUND_MS), std::optional<DWORD>(0));
  EXPECT_TRUE(test::has_log_line("exit-after elapsed"));
  EXPECT_TRUE(shy_lines().empty());
}

}  // namespace
}  // namespace korvel
