// korvel.exe itself, driven from its tray menu as a user would: the choices must be carried
// out and still be there after a restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// Each wait ends once korvel.exe did what it awaits: seconds for a new Wine process on a slow
// machine busy on every core. The bound only fails what never comes.
constexpr auto BOUND = std::chrono::seconds(60);
constexpr DWORD BOUND_MS = 60000;

std::string last_settings_line() {
  std::string last;
  for (const std::string& line : test::log_texts()) {
    if (line.rfind("settings: Saved", 0) == 0) last = line;
  }
  return last;
}

TEST(TrayMenuApp, ChoicesFromTheMenuSurviveARestart) {
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())) << test::korvel_exe();
  test::ScopedDataDir dir;
  {
    test::TrayApp app;
    ASSERT_TRUE(test::start_with_tray(app, L"--cpu --exit-after 60", BOUND));
    const auto choose = [&](const std::vector<WORD>& keys) { ASSERT_TRUE(test::choose_from_tray_menu(app, keys, BOUND)); };

    choose({VK_DOWN, VK_RETURN});  // Snowing: off
    ASSERT_TRUE(test::wait_for("snowing=0 in settings.txt", [] { return settings_get("snowing") == "0"; }, BOUND));
    choose({VK_DOWN, VK_RETURN});  // Snowing: on again
    ASSERT_TRUE(test::wait_for("snowing=1 in settings.txt", [] { return settings_get("snowing") == "1"; }, BOUND));
    choose({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // Blizzard
    ASSERT_TRUE(test::wait_for("intensity=3 in settings.txt", [] { return settings_get("intensity") == "3"; }, BOUND));
    choose({VK_DOWN, VK_RETURN});  // Snowing: off for the restart
    ASSERT_TRUE(test::wait_for("snowing=0 in settings.txt", [] { return settings_get("snowing") == "0"; }, BOUND));
    choose({VK_UP, VK_UP, VK_UP, VK_RETURN});  // Clear all snow
    choose({VK_UP, VK_RETURN});                // Quit Korvel
    EXPECT_EQ(test::wait_exit(app.process, BOUND_MS), std::optional<DWORD>(0));
  }
  const UniqueHandle again = test::start_korvel(L"--cpu --exit-after 1");
  EXPECT_EQ(test::wait_exit(again, BOUND_MS), std::optional<DWORD>(0));
  EXPECT_EQ(last_settings_line(),
            "settings: Saved { snowing: false, intensity: 3, snow: 1, shy: WhileSharing, shy_snow: true }");
}

TEST(TrayMenuApp, TheSavedShyChoiceHoldsThroughAnUnrelatedChoice) {
  // Without it applied at the start, the first tray choice that saves wrote "share" over it.
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())) << test::korvel_exe();
  for (const std::string shy : {"off", "hide"}) {
    SCOPED_TRACE(shy);
    test::ScopedDataDir dir;
    test::write_all(settings_path(), fmt::format("lang=en\nshy={}\n", shy));
    test::TrayApp app;
    ASSERT_TRUE(test::start_with_tray(app, L"--cpu --exit-after 60", BOUND));
    ASSERT_TRUE(test::choose_from_tray_menu(app, {VK_DOWN, VK_RETURN}, BOUND));  // Snowing: off
    ASSERT_TRUE(test::wait_for("snowing=0 in settings.txt", [] { return settings_get("snowing") == "0"; }, BOUND));
    EXPECT_EQ(settings_get("shy"), shy);
    ASSERT_TRUE(test::choose_from_tray_menu(app, {VK_UP, VK_RETURN}, BOUND));  // Quit Korvel
    EXPECT_EQ(test::wait_exit(app.process, BOUND_MS), std::optional<DWORD>(0));
  }
}

}  // namespace
}  // namespace korvel
