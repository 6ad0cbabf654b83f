// korvel.exe started while another program holds settings.txt without sharing it, as a scanner
// or a sync tool may at sign-in: nothing the user saved may be lost, whatever is changed next.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// Far above what a slow, busy machine takes to start korvel.exe (about 3 s under Wine here, and
// the 5 s it waits for the file); a start that never reads the file fails on its own lines.
constexpr auto BOUND = std::chrono::seconds(40);
constexpr DWORD BOUND_MS = 40000;

// Every kind of key the program reads at start, each away from its default.
const std::vector<std::pair<std::string, std::string>> SAVED = {
    {"lang", "en"},        {"welcomed", "1"},    {"intro", "1"},        {"snowing", "1"},
    {"intensity", "3"},    {"snow", "icy"},      {"shy", "hide"},       {"shy_snow", "0"},
    {"auto", "0"},         {"place", "city"},    {"city", "Lviv"},      {"city.found", "49.8397\t24.0297\ten\tLviv\tLviv, UA"},
    {"tree", "1"},         {"tree_style", "nordic"}, {"fullscreen", "snow"}, {"renderer", "cpu"},
};

void write_saved() {
  std::string text;
  for (const auto& [key, value] : SAVED) text += key + "=" + value + "\n";
  test::write_all(settings_path(), text);
}

// settings.txt open for reading with no sharing at all: no other program can open it.
UniqueHandle hold_settings() {
  const HANDLE h = CreateFileW(settings_path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

::testing::AssertionResult logged_line(std::string_view text) {
  return test::wait_for(std::string(text), [text] { return test::has_log_line(text); }, BOUND);
}

// The saved keys in a data folder of the test's own, and settings.txt held from the start.
class HeldSettingsApp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(test::korvel_exe())) << test::korvel_exe();
    write_saved();
    held_ = hold_settings();
    ASSERT_TRUE(held_);
  }

  test::ScopedDataDir dir_;
  UniqueHandle held_;
};

TEST_F(HeldSettingsApp, ChangesAfterAHeldStartKeepEverySavedKey) {
  {
    test::TrayApp app;
    // No --exit-after: a first-run wizard would open if the start took welcomed=1 for unread.
    ASSERT_TRUE(test::start_with_tray(app, L"--cpu", BOUND));
    ASSERT_TRUE(logged_line("settings: settings.txt still cannot be read, starting on the defaults; a change saves only itself"));
    EXPECT_TRUE(logged_line("wizard: settings.txt cannot be read, so the first-run wizard waits for a start that can read it"));
    EXPECT_EQ(test::process_window(app.pid, L"KorvelWizard"), nullptr);
    held_.reset();

    // The user switches Auto on and snowing off (in this order: an amount or Auto chosen while
    // the snow is off turns it on): the file held the five snow keys, the four weather keys and
    // the trees, which the start could not read.
    ASSERT_TRUE(test::choose_from_tray_menu(app, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, BOUND));
    ASSERT_TRUE(test::wait_for("auto=1 in settings.txt", [] { return settings_get("auto") == "1"; }, BOUND));
    ASSERT_TRUE(test::choose_from_tray_menu(app, {VK_DOWN, VK_RETURN}, BOUND));  // Snowing: off
    ASSERT_TRUE(test::wait_for("snowing=0 in settings.txt", [] { return settings_get("snowing") == "0"; }, BOUND));
    ASSERT_TRUE(test::choose_from_tray_menu(app, {VK_UP, VK_RETURN}, BOUND));  // Quit Korvel
    EXPECT_EQ(test::wait_exit(app.process, BOUND_MS), std::optional<DWORD>(0));
  }
  const std::string text = settings_read();
  for (const auto& [key, value] : SAVED) {
    const std::string want = key == "snowing" ? "0" : key == "auto" ? "1" : value;
    EXPECT_EQ(settings_text_get(text, key), want) << key << " in\n" << text;
  }

  // The next start reads them all.
  std::filesystem::remove(settings_path().parent_path() / "korvel.log");
  EXPECT_EQ(test::run_korvel_to_end(L"--cpu --exit-after 1", BOUND_MS), std::optional<DWORD>(0));
  EXPECT_TRUE(test::has_log_line("settings: Saved { snowing: false, intensity: 3, snow: 4, shy: HideNow, shy_snow: false }"));
  EXPECT_TRUE(test::has_log_line("weather: auto=1 place=city"));
}

TEST_F(HeldSettingsApp, AFileLetGoWhileTheStartWaitsIsRead) {
  const UniqueHandle app = test::start_korvel(L"--cpu --exit-after 2");
  ASSERT_TRUE(app);
  test::EndIfRunning stop{app.get()};
  // Let go as soon as the start says it waits: within milliseconds of a 5 s wait.
  ASSERT_TRUE(logged_line("settings: settings.txt cannot be read, trying again for 5 s"));
  held_.reset();
  EXPECT_EQ(test::wait_exit(app, BOUND_MS), std::optional<DWORD>(0));
  EXPECT_TRUE(test::logged("settings: settings.txt read after "));
  EXPECT_TRUE(test::has_log_line("settings: Saved { snowing: true, intensity: 3, snow: 4, shy: HideNow, shy_snow: false }"));
  EXPECT_TRUE(test::logged("start v") && test::logged_line("start v").find("prefer=cpu fullscreen_snow=true") != std::string::npos)
      << test::logged_line("start v");
}

}  // namespace
}  // namespace korvel
