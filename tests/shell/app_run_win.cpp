// Runs korvel.exe itself, as a user would start it, with the data folder in a test folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/text.h"
#include "support/desktop_win.h"
#include "support/file_links.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "shell/monitors.h"
#include "shell/startup.h"

namespace korvel {
namespace {

using test::count_starting;
using test::korvel_exe;
using test::LogLine;
using test::read_log;
using test::start_korvel;
using test::wait_exit;

class KorvelRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(korvel_exe())) << korvel_exe(); }
  std::filesystem::path log_path() const { return dir_.base() / "Korvel" / "korvel.log"; }
  test::ScopedDataDir dir_;
};

TEST_F(KorvelRun, ExitAfterLogsTheStartLineThenElapsedThenQuit) {
  const UniqueHandle p = start_korvel(L"--cpu --exit-after 3");
  ASSERT_TRUE(p);
  EXPECT_EQ(wait_exit(p, 60000), std::optional<DWORD>(0));

  const std::vector<LogLine> log = read_log(log_path());
  ASSERT_GE(log.size(), 5u);
  const std::vector<Monitor> monitors = list_monitors();
  StartInfo info;
  info.scale = static_cast<float>(GetDpiForSystem()) / 96.0f;
  info.virtual_rect = virtual_screen(monitors);
  info.monitors = monitors;
  info.prefer_gpu = false;
  info.force_cpu = true;
  info.exit_after = std::chrono::seconds(3);
  const auto start = std::find_if(log.begin(), log.end(), [](const LogLine& l) { return l.text.starts_with("start "); });
  ASSERT_NE(start, log.end());
  EXPECT_EQ(start->text, start_line(info));
  EXPECT_EQ(log.front().text, "settings: Saved { snowing: true, intensity: 1, snow: 1, shy: WhileSharing, shy_snow: true }");

  EXPECT_EQ(log[log.size() - 3].text, "exit-after elapsed");
  // The weather and mouse hook threads stopped and were joined before "quit", which follows
  // the line that says how long the shutdown took.
  EXPECT_EQ(count_starting(log, "shutdown: "), 0u);
  EXPECT_TRUE(log[log.size() - 2].text.starts_with("shut down in ")) << log[log.size() - 2].text;
  EXPECT_EQ(log.back().text, "quit");
  // Three seconds after the end of start-up, in whole seconds of the log's clock, which the
  // start line precedes by the overlay's creation: a moment here, a few seconds on a slow
  // machine busy on every core. A wait in other units (minutes, or frames of a busy machine)
  // would take far longer.
  const long long waited = log[log.size() - 3].time - start->time;
  EXPECT_GE(waited, 2);
  EXPECT_LE(waited, 12);
}

TEST_F(KorvelRun, TemporarySettingsFilesOfAnEarlierRunGoAtTheStartWithoutALinkBeingFollowed) {
  const std::filesystem::path folder = dir_.base() / "Korvel";
  const std::filesystem::path victim = dir_.base() / "victim.txt";
  const std::filesystem::path half = folder / "settings.txt.0123456789abcdef.tmp";
  test::write_all(victim, "mine\n");
  test::write_all(folder / "settings.txt", "snow=icy\n");
  test::write_all(half, "snow=wet\n");  // a crash between a write and its rename
  ASSERT_TRUE(test::make_link(folder / "settings.txt.tmp", victim));
  const UniqueHandle p = start_korvel(L"--cpu --exit-after 1");
  ASSERT_TRUE(p);
  EXPECT_EQ(wait_exit(p, 60000), std::optional<DWORD>(0));
  EXPECT_FALSE(std::filesystem::exists(half));
  EXPECT_EQ(test::read_all(victim), "mine\n");
  EXPECT_EQ(test::read_all(folder / "settings.txt"), "snow=icy\n");
  // Wine shows the link as the file it names and would delete that: it stays, and says so.
  EXPECT_TRUE(test::is_link(folder / "settings.txt.tmp"));
  EXPECT_TRUE(test::has_log_line("settings: settings.txt.tmp is a link, left in place"));
  ASSERT_TRUE(test::remove_link(folder / "settings.txt.tmp"));
}

// The prefix says Windows 10, as the program's users mostly have it: square window corners. A
// Windows 11 build (Wine reports the one its registry names) at 150 % gives the corners 8 px
// times the scale.
TEST_F(KorvelRun, TheWindowCornerRadiusFollowsTheWindowsBuild) {
  constexpr const wchar_t* CURRENT_VERSION = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  wchar_t build[64] = {};
  DWORD size = sizeof build;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, CURRENT_VERSION, L"CurrentBuildNumber", RRF_RT_REG_SZ, nullptr, build, &size),
            ERROR_SUCCESS);
  const std::uint32_t windows10 = parse_build_number(narrow(reinterpret_cast<const char16_t*>(build)));
  EXPECT_GE(windows10, 10240u) << "the prefix says no Windows 10";
  EXPECT_LT(windows10, 22000u);

  const auto corner_line = [&](const std::wstring& args) {
    std::filesystem::remove(log_path());
    const UniqueHandle p = start_korvel(L"--cpu --exit-after 1 " + args);
    EXPECT_TRUE(p);
    if (!p) return std::string();
    EXPECT_EQ(wait_exit(p, 60000), std::optional<DWORD>(0));
    for (const LogLine& l : read_log(log_path())) {
      if (l.text.starts_with("windows build ")) return l.text;
    }
    return std::string("no line");
  };
  EXPECT_EQ(corner_line(L""), fmt::format("windows build {}, window corner radius 0 px", windows10));

  const test::ScopedUserValue build_number(CURRENT_VERSION, L"CurrentBuildNumber", HKEY_LOCAL_MACHINE);
  const test::ScopedUserValue current_build(CURRENT_VERSION, L"CurrentBuild", HKEY_LOCAL_MACHINE);
  const test::ScopedUserValue dpi(L"Control Panel\\Desktop", L"LogPixels");
  const wchar_t windows11[] = L"22000";
  for (const wchar_t* name : {L"CurrentBuildNumber", L"CurrentBuild"}) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, CURRENT_VERSION, name, REG_SZ, windows11, sizeof windows11), ERROR_SUCCESS);
  }
  const DWORD dpi150 = 144;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi150, sizeof dpi150),
            ERROR_SUCCESS);
  EXPECT_EQ(corner_line(L""), "windows build 22000, window corner radius 12 px");
}

// The command line takes any amount, inf the highest; 7 ended the run under Wine. There the X11
// driver sends a layered window's visible pixels as one X shape request of a rectangle per run
// of them, whose length libXext keeps in 16 bits: from 32766 rectangles on the request is cut
// short and the X server's error ends the process. That limit is Wine's, so the runs here have
// that shaping off, as a compositing manager would show them; the program must see them through.
TEST_F(KorvelRun, TheHighestAmountsRunToTheirEnd) {
  constexpr const wchar_t* X11_DRIVER = L"Software\\Wine\\X11 Driver";
  const test::ScopedUserValue shaping(X11_DRIVER, L"ShapeLayeredWindows");
  const wchar_t off[] = L"N";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, X11_DRIVER, L"ShapeLayeredWindows", REG_SZ, off, sizeof off), ERROR_SUCCESS);
  for (const std::wstring amount : {L"7", L"3.4e38", L"inf"}) {
    SCOPED_TRACE(std::string(amount.begin(), amount.end()));
    std::filesystem::remove(log_path());
    const UniqueHandle p = start_korvel(L"--cpu --intensity " + amount + L" --exit-after 6");
    ASSERT_TRUE(p);
    EXPECT_EQ(wait_exit(p, 90000), std::optional<DWORD>(0));
    const std::vector<LogLine> log = read_log(log_path());
    ASSERT_FALSE(log.empty());
    // Frames were drawn all along, and the run ended as it should.
    const auto stats = std::find_if(log.begin(), log.end(), [](const LogLine& l) { return l.text.starts_with("first 5s: "); });
    ASSERT_NE(stats, log.end());
    EXPECT_EQ(stats->text.find("frames=0 "), std::string::npos) << stats->text;
    EXPECT_EQ(count_starting(log, "exit-after elapsed"), 1u);
    EXPECT_EQ(log.back().text, "quit");
  }
}

TEST_F(KorvelRun, ASecondInstanceEndsWith77AndWritesNothing) {
  // The first instance runs until the test closes it: a run that ends by itself after a few
  // seconds could end before a busy machine has started the second one. Its end is only there
  // should the test stop half-way.
  const UniqueHandle first = start_korvel(L"--cpu --exit-after 240");
  ASSERT_TRUE(first);
  const test::EndIfRunning end_first{first.get()};
  // Wait for the first instance's last start-up line.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (count_starting(read_log(log_path()), "windows build ") == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string before = test::read_all(log_path());
  ASSERT_NE(before.find("windows build "), std::string::npos);

  // The running instance shows its overlay after the first frame and keeps a hidden tray window.
  HWND overlay = nullptr;
  while (std::chrono::steady_clock::now() < until) {
    overlay = test::process_window(GetProcessId(first.get()), L"KorvelOverlay");
    if (overlay != nullptr && IsWindowVisible(overlay)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(IsWindowVisible(overlay));
  EXPECT_EQ(GetWindowLongPtrW(overlay, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
            WS_EX_LAYERED | WS_EX_TRANSPARENT);
  const HWND tray = test::process_window(GetProcessId(first.get()), L"KorvelTray", L"Korvel");
  ASSERT_NE(tray, nullptr);
  EXPECT_FALSE(IsWindowVisible(tray));

  const UniqueHandle second = start_korvel(L"--cpu --exit-after 1");
  ASSERT_TRUE(second);
  EXPECT_EQ(wait_exit(second, 30000), std::optional<DWORD>(77));
  const std::string after = test::read_all(log_path());
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(after.find("settings: ", before.size()), std::string::npos);
  EXPECT_EQ(after.find("start ", before.size()), std::string::npos);

  PostMessageW(tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(wait_exit(first, 60000), std::optional<DWORD>(0));
  const std::vector<LogLine> log = read_log(log_path());
  EXPECT_EQ(count_starting(log, "start v" + std::string(PROGRAM_VERSION) + " "), 1u);
  EXPECT_EQ(log.back().text, "quit");
}

TEST_F(KorvelRun, CloseToTheTrayWindowQuits) {
  const UniqueHandle p = start_korvel(L"--cpu --exit-after 40");
  ASSERT_TRUE(p);
  HWND tray = nullptr;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until &&
         ((tray = test::process_window(GetProcessId(p.get()), L"KorvelTray", L"Korvel")) == nullptr || count_starting(read_log(log_path()), "windows build ") == 0)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(tray, nullptr);
  PostMessageW(tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(wait_exit(p, 20000), std::optional<DWORD>(0));
  const std::vector<LogLine> log = read_log(log_path());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().text, "quit");
  EXPECT_EQ(count_starting(log, "exit-after elapsed"), 0u);
  EXPECT_EQ(count_starting(log, "shutdown: "), 0u);
  EXPECT_EQ(FindWindowW(L"KorvelTray", L"Korvel"), nullptr);
}

}  // namespace
}  // namespace korvel
