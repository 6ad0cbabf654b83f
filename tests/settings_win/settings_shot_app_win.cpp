// korvel.exe's settings screenshot mode, run as a script would run it: the picture is a whole
// PNG of the window's size, the log says what was written, the window lies out of sight unless
// asked to stay visible, the page and the sample data follow the options, a picture that
// cannot be written leaves nothing behind, and the mode runs beside a running instance
// without disturbing it. PrintWindow draws nothing under Wine, so the pictures a person looks
// at are taken from the screen of a visible window.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/text.h"
#include "settings_win/settings_harness_win.h"
#include "support/desktop_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/picture_dir.h"
#include "support/png_read.h"
#include "support/scoped_data_dir.h"
#include "ui/settings_controls.h"
#include "ui/window_snapshot_win.h"

namespace korvel {
namespace {

constexpr auto BOUND = std::chrono::seconds(30);

// The picture at the path, read back; fails the test when it is not a whole PNG.
test::PngImage whole_png(const std::filesystem::path& p) {
  auto read = test::read_png(test::read_all(p));
  if (auto* error = std::get_if<std::string>(&read)) {
    ADD_FAILURE() << path_text(p) << ": " << *error;
    return {};
  }
  return std::get<test::PngImage>(read);
}

using SettingsShot = test::ShotRun;

TEST_F(SettingsShot, WritesAWholePictureOfTheWindowAndLogsItsSize) {
  const auto png = out("window.png");
  ASSERT_EQ(run(L"--lang=en --settings-shot=" + test::quoted(png)), std::optional<DWORD>(0));
  const test::PngImage image = whole_png(png);
  EXPECT_GT(image.width, 200u);
  EXPECT_GT(image.height, 200u);
  const std::string line = test::logged_line("settings-shot: window wrote ");
  const std::string head = fmt::format("settings-shot: window wrote {} {}x{} dpi=96 lang=en blank=", path_text(png),
                                       image.width, image.height);
  EXPECT_TRUE(line.starts_with(head)) << line;
  EXPECT_FALSE(std::filesystem::exists(out("window.png.tmp")));
  // The mode ends the program without its start-up: no saved state read, no start line.
  EXPECT_EQ(test::logged_line("settings: Saved"), "");
  EXPECT_EQ(test::logged_line("start v"), "");
  EXPECT_EQ(test::logged_line("settings: closed"), "settings: closed");
}

// The mode fails with exit code 1, so a script never takes a missing picture for one.
TEST_F(SettingsShot, APictureThatCannotBeWrittenFailsAndLeavesNothingBehind) {
  std::filesystem::create_directories(out("taken"));
  // A folder that is missing, and a name that a folder holds already (the write goes through,
  // the rename onto the folder does not).
  for (const auto& png : {out("missing") / "a.png", out("taken")}) {
    ASSERT_EQ(run(L"--lang=en --settings-shot=" + test::quoted(png)), std::optional<DWORD>(1)) << path_text(png);
    const std::string line = test::logged_line(fmt::format("settings-shot: can't write {}: ", path_text(png)));
    EXPECT_GT(line.size(), fmt::format("settings-shot: can't write {}: ", path_text(png)).size()) << path_text(png);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(png) += ".tmp")) << path_text(png);
    EXPECT_EQ(test::logged_line("settings-shot: window wrote"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(out("missing")));
  EXPECT_TRUE(std::filesystem::is_directory(out("taken")));
  // The window's picture is written but the question's cannot be: the mode still fails.
  const auto window = out("window.png");
  const auto prompt = out("missing") / "prompt.png";
  const std::wstring args =
      L"--lang=en --settings-shot=" + test::quoted(window) + L" --settings-prompt-shot=" + test::quoted(prompt);
  ASSERT_EQ(run(args), std::optional<DWORD>(1));
  whole_png(window);
  const std::string head = fmt::format("settings-shot: can't write {}: ", path_text(prompt));
  EXPECT_GT(test::logged_line(head).size(), head.size());
  EXPECT_EQ(test::logged_line("settings-shot: prompt wrote"), "");
  EXPECT_FALSE(std::filesystem::exists(out("missing")));
}

// The page's own controls are shown with their captions, the other pages' are hidden; the
// window stands left of the virtual screen; the hold ends with the focus line.
TEST_F(SettingsShot, HeldOutOfSightOnTheChosenPage) {
  struct Case {
    const wchar_t* tab;
    SettingsPage page;
    const char* word;
    const char* unknown;  // the logged unknown value, or null
  };
  const Case cases[] = {
      {L"general", SettingsPage::General, "general", nullptr},
      {L"tree", SettingsPage::Tree, "tree", nullptr},
      {L"Tree", SettingsPage::Snow, "snow", "Tree"},
  };
  for (const Case& c : cases) {
    const std::wstring args = L"--lang=en --settings-hold=3 --settings-tab=" + std::wstring(c.tab) +
                              L" --settings-shot=" + test::quoted(out("held.png"));
    const UniqueHandle app = test::start_korvel(args);
    ASSERT_TRUE(app);
    test::EndIfRunning end{app.get()};
    const HWND window = test::wait_shown_settings_window(GetProcessId(app.get()));
    ASSERT_NE(window, nullptr);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_XVIRTUALSCREEN) - 200) << c.word;
    for (const ControlSpec& spec : settings_controls()) {
      const HWND control = GetDlgItem(window, id_of(spec.id));
      ASSERT_NE(control, nullptr) << id_of(spec.id);
      if (spec.page == SettingsPage::All) continue;
      if (spec.page != c.page) {
        EXPECT_FALSE(IsWindowVisible(control)) << c.word << " " << id_of(spec.id);
        continue;
      }
      // Labels, boxes and buttons keep the caption they were made with.
      if (spec.caption.empty() || spec.kind == ControlKind::Note) continue;
      wchar_t text[512] = {};
      GetWindowTextW(control, text, 512);
      EXPECT_EQ(narrow(std::u16string_view(reinterpret_cast<const char16_t*>(text))), tr(spec.caption))
          << c.word << " " << id_of(spec.id);
      // The place rows come only with the weather on, which this data folder does not have.
      const bool weather_row = spec.id == SettingsControl::WhereLabel || spec.id == SettingsControl::CityFind;
      EXPECT_EQ(IsWindowVisible(control) != 0, !weather_row) << c.word << " " << id_of(spec.id);
    }
    ASSERT_EQ(test::wait_exit(app, BOUND_MS), std::optional<DWORD>(0));
    const std::string focus = test::logged_line("settings-shot: focus id=");
    EXPECT_TRUE(focus.ends_with(fmt::format(" tab={}", c.word))) << focus;
    EXPECT_EQ(test::logged_line("settings-shot: unknown tab"), c.unknown ? fmt::format("settings-shot: unknown tab {}", c.unknown) : "");
    whole_png(out("held.png"));
    std::filesystem::remove(dir_.base() / "Korvel" / "korvel.log");
  }
}

// Visible, with every optional row and a sample city, and the language question's picture.
TEST_F(SettingsShot, VisibleWithSampleDataAndTheQuestion) {
  const auto png = out("visible.png");
  const auto prompt = out("prompt.png");
  const std::wstring args = L"--lang=en --settings-visible --settings-all --settings-city=found --settings-hold=2"
                            L" --settings-shot=" + test::quoted(png) + L" --settings-prompt-shot=" + test::quoted(prompt);
  const UniqueHandle app = test::start_korvel(args);
  ASSERT_TRUE(app);
  test::EndIfRunning end{app.get()};
  const HWND window = test::wait_shown_settings_window(GetProcessId(app.get()));
  ASSERT_NE(window, nullptr);
  // Let it draw, then take what the screen shows of it.
  ASSERT_TRUE(test::wait_for("the city row with the sample city", [&] {
    return IsWindowVisible(GetDlgItem(window, id_of(SettingsControl::City))) != 0;
  }, BOUND));
  Sleep(500);
  RECT r{};
  GetWindowRect(window, &r);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  EXPECT_GE(r.left, mi.rcWork.left);
  EXPECT_LE(r.right, mi.rcWork.right);
  if (const auto seen = snapshot_window_on_screen(window)) {
    test::write_picture_if_asked("settings_shot_visible.png", seen->pixels, static_cast<std::int32_t>(seen->width),
                                 static_cast<std::int32_t>(seen->height));
  }
  ASSERT_EQ(test::wait_exit(app, BOUND_MS), std::optional<DWORD>(0));
  whole_png(png);
  const test::PngImage question = whole_png(prompt);
  EXPECT_GT(question.width, 0u);
  EXPECT_TRUE(test::logged_line("settings-shot: prompt wrote ").starts_with("settings-shot: prompt wrote " + path_text(prompt)))
      << test::logged_line("settings-shot: prompt");
}

// The window shows the saved snow state as start-up reads it, not the defaults. The picture
// the mode writes is blank under Wine (PrintWindow draws no child controls), so the controls
// are read back while the window is held, and the screen's pictures of the two states, which
// a person looks at, must differ.
TEST_F(SettingsShot, ShowsTheSavedSnowStateNotTheDefaults) {
  using C = SettingsControl;
  struct Case {
    const char* name;
    const char* settings;
    bool snowing;
    C amount;
    LRESULT kind;  // the snow type list's item
    bool cpu, fullscreen, maximized;
  };
  const Case cases[] = {
      {"saved", "snowing=0\nintensity=3\nsnow=icy\nrenderer=cpu\nfullscreen=snow\nmaximized=snow\n", false, C::Blizzard,
       4, true, true, true},
      {"defaults", "", true, C::Medium, 1, false, false, false},
  };
  std::vector<std::vector<std::uint32_t>> pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_all(dir_.base() / "Korvel" / "settings.txt", c.settings);
    // Held far longer than the looks below take, a few seconds on a slow machine busy on every core.
    const std::wstring args = L"--lang=en --settings-visible --settings-hold=12 --settings-shot=" +
                              test::quoted(out(std::string(c.name) + ".png"));
    const UniqueHandle app = test::start_korvel(args);
    ASSERT_TRUE(app);
    test::EndIfRunning end{app.get()};
    // The controls take the state before the window shows.
    const HWND window = test::wait_shown_settings_window(GetProcessId(app.get()));
    ASSERT_NE(window, nullptr);
    const auto checked = [&](C id) { return SendMessageW(GetDlgItem(window, id_of(id)), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    EXPECT_EQ(checked(C::Snowing), c.snowing);
    for (const C amount : {C::Light, C::Medium, C::Heavy, C::Blizzard, C::Auto}) {
      EXPECT_EQ(checked(amount), amount == c.amount) << id_of(amount);
    }
    EXPECT_EQ(SendMessageW(GetDlgItem(window, id_of(C::SnowType)), CB_GETCURSEL, 0, 0), c.kind);
    EXPECT_EQ(checked(C::Cpu), c.cpu);
    EXPECT_EQ(checked(C::Fullscreen), c.fullscreen);
    EXPECT_EQ(checked(C::Maximized), c.maximized);
    // What the screen shows of it, once drawn.
    ASSERT_TRUE(test::wait_for("the window drawn", [&] {
      const std::optional<Snapshot> a = snapshot_window_on_screen(window);
      Sleep(300);
      const std::optional<Snapshot> b = snapshot_window_on_screen(window);
      if (!a || !b || a->pixels != b->pixels) return false;
      pictures.push_back(b->pixels);
      test::write_picture_if_asked(fmt::format("settings_shot_{}.png", c.name), b->pixels, static_cast<std::int32_t>(b->width),
                                   static_cast<std::int32_t>(b->height));
      return true;
    }, BOUND));
    ASSERT_EQ(test::wait_exit(app, BOUND_MS), std::optional<DWORD>(0));
  }
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(SettingsShot, RunsBesideARunningInstanceWithoutDisturbingIt) {
  test::TrayApp instance;
  ASSERT_TRUE(test::start_with_tray(instance, L"--cpu --exit-after 60", BOUND));
  const auto png = out("beside.png");
  ASSERT_EQ(run(L"--settings-shot=" + test::quoted(png)), std::optional<DWORD>(0));
  whole_png(png);
  EXPECT_EQ(WaitForSingleObject(instance.process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  PostMessageW(instance.tray, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::wait_exit(instance.process, BOUND_MS), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvel
