// korvel.exe's first-run wizard driven by the keyboard alone, as a user without a mouse drives
// it: the keys go through the system's input queue to Korvel's foreground window, and the test
// reads back where Korvel's focus is. A switch to another program and back keeps the focused
// button, so Enter presses the button the user left focused.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/run_key_win.h"
#include "support/scoped_data_dir.h"
#include "ui/wizard.h"

namespace korvel {
namespace {

constexpr auto BOUND = std::chrono::seconds(60);
constexpr DWORD BOUND_MS = 60000;

TEST(WizardByKeyboard, NotNowLeftFocusedAcrossASwitchStillDeclines) {
  test::ScopedDataDir dir;
  test::ScopedUserValue run_value{test::RUN_KEY, L"Korvel"};
  test::delete_run_value(L"Korvel");
  test::TrayApp app;
  ASSERT_TRUE(test::start_with_tray(app, L"--cpu --no-intro", BOUND));
  HWND wizard = nullptr;
  ASSERT_TRUE(test::wait_for("the wizard in front", [&] {
    wizard = test::process_window(app.pid, L"KorvelWizard");
    return wizard != nullptr && GetForegroundWindow() == wizard && test::logged("wizard: opened at step 1 of 5");
  }, BOUND)) << test::log_all();
  const HWND next = GetDlgItem(wizard, WIZARD_CONTINUE);
  const HWND not_now = GetDlgItem(wizard, WIZARD_NOT_NOW);
  const auto step = [&] { return test::control_text(GetDlgItem(wizard, WIZARD_DOTS)); };
  const auto press = [&](WORD vk, std::string_view what, auto done) {
    ASSERT_TRUE(test::wait_for("Korvel in front", [&] { return test::window_process(GetForegroundWindow()) == app.pid; },
                               BOUND));
    test::send_key(vk);
    ASSERT_TRUE(test::wait_for(what, done, BOUND)) << test::log_all();
  };
  ASSERT_TRUE(test::wait_for("the focus on Continue", [&] { return test::thread_focus(wizard) == next; }, BOUND));
  press(VK_RETURN, "step 2", [&] { return step() == "Step 2 of 5"; });
  press(VK_RETURN, "step 3, the weather", [&] { return step() == "Step 3 of 5" && IsWindowVisible(not_now); });
  press(VK_TAB, "the focus on Not now", [&] { return test::thread_focus(wizard) == not_now; });

  ASSERT_TRUE(test::switch_away_and_back(wizard, BOUND));
  ASSERT_TRUE(test::wait_for("the focus given back to Not now", [&] { return test::thread_focus(wizard) == not_now; },
                             BOUND)) << test::log_all();
  press(VK_RETURN, "step 4, declined", [&] { return step() == "Step 4 of 5" && test::logged("wizard: not now"); });
  EXPECT_FALSE(test::logged("wizard: Auto on"));
  EXPECT_EQ(settings_get("auto"), std::nullopt);

  // The next step's Continue has the focus, and keeps it across a switch too.
  ASSERT_TRUE(test::wait_for("the focus on Continue", [&] { return test::thread_focus(wizard) == next; }, BOUND));
  ASSERT_TRUE(test::switch_away_and_back(wizard, BOUND));
  ASSERT_TRUE(test::wait_for("the focus given back to Continue", [&] { return test::thread_focus(wizard) == next; },
                             BOUND)) << test::log_all();
  press(VK_ESCAPE, "step 5", [&] { return step() == "Step 5 of 5"; });
  EXPECT_FALSE(test::logged("wizard: start with Windows on"));
  press(VK_RETURN, "the wizard closed", [&] { return test::logged("wizard: closed, welcomed=1"); });
  EXPECT_EQ(settings_get("welcomed"), "1");
  PostMessageW(app.tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(app.process, BOUND_MS), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvel
