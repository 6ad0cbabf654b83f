// korvel.exe's wizard screenshot mode, run as a script would run it: the picture is a whole PNG
// of the window's size with the header drawn into it, the log line says what was written, the
// step and the location state follow the options, and the preview stores nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/text.h"
#include "program_icon.h"
#include "support/desktop_win.h"
#include "support/icon_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/picture_dir.h"
#include "support/png_read.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// The picture read back, into the picture folder for a person to look at.
void write_picture(const std::string& name, const test::PngImage& image) {
  std::vector<std::uint32_t> px;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    px.push_back(0xFF000000u | std::uint32_t{image.rgba[i]} << 16 | std::uint32_t{image.rgba[i + 1]} << 8 |
                 image.rgba[i + 2]);
  }
  test::write_picture_if_asked(name, px, static_cast<std::int32_t>(image.width),
                               static_cast<std::int32_t>(image.height));
}

using WizardShot = test::ShotRun;

TEST_F(WizardShot, WritesTheStepAndLogsItsSize) {
  struct Case {
    const wchar_t* options;
    std::uint32_t step;  // as logged
    const char* opened;
  };
  const Case cases[] = {
      {L"", 1, "wizard: opened at step 1 of 5 (preview)"},
      {L" --wizard-step=3 --wizard-location=off", 3, "wizard: opened at step 3 of 5 (preview)"},
      {L" --wizard-step=+9", 9, "wizard: opened at step 5 of 5 (preview)"},
      {L" --wizard-step=x", 1, "wizard: opened at step 1 of 5 (preview)"},
  };
  for (const Case& c : cases) {
    const auto png = out("wizard.png");
    ASSERT_EQ(run(L"--lang=en --wizard-shot=" + test::quoted(png) + c.options), std::optional<DWORD>(0));
    auto read = test::read_png(test::read_all(png));
    ASSERT_TRUE(std::holds_alternative<test::PngImage>(read)) << std::get<std::string>(read);
    const test::PngImage& image = std::get<test::PngImage>(read);
    EXPECT_GE(image.width, 560u);
    EXPECT_GE(image.height, 500u);
    EXPECT_EQ(test::logged_line("wizard: opened"), c.opened);
    EXPECT_EQ(test::logged_line("wizard-shot: step"), fmt::format("wizard-shot: step {} wrote {} {}x{} dpi=96 lang=en", c.step,
                                                       path_text(png), image.width, image.height));
    // The header's sky is in the picture: the window draws itself for PrintWindow.
    std::size_t blue = 0;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
      blue += image.rgba[i + 2] > 200 && image.rgba[i] < 160 ? 1 : 0;
    }
    EXPECT_GT(blue, 10000u);
    // The program icon's light colour, opaque, is on the welcome step only: the icon is drawn there.
    std::size_t light = 0;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
      light += image.rgba[i] == 150 && image.rgba[i + 1] == 210 && image.rgba[i + 2] == 255 ? 1 : 0;
    }
    if (c.step == 1) {
      EXPECT_GT(light, 1000u);
    } else {
      EXPECT_EQ(light, 0u);
    }
    write_picture(fmt::format("wizard_shot_{}.png", &c - cases), image);
    EXPECT_EQ(test::read_all(dir_.base() / "Korvel" / "settings.txt").find("welcomed"), std::string::npos);
    std::filesystem::remove(dir_.base() / "Korvel" / "korvel.log");
  }
}

// Every step in Japanese, which the prefix shows in IPA Gothic: the pictures are for a person
// to look at (glyphs, not boxes).
TEST_F(WizardShot, EveryStepInJapanese) {
  for (std::uint32_t step = 1; step <= 5; ++step) {
    const auto png = out("wizard-ja.png");
    ASSERT_EQ(run(L"--lang=ja --wizard-step=" + std::to_wstring(step) + L" --wizard-shot=" + test::quoted(png)),
              std::optional<DWORD>(0));
    auto read = test::read_png(test::read_all(png));
    ASSERT_TRUE(std::holds_alternative<test::PngImage>(read)) << std::get<std::string>(read);
    const test::PngImage& image = std::get<test::PngImage>(read);
    EXPECT_EQ(test::logged_line("wizard-shot: step"), fmt::format("wizard-shot: step {} wrote {} {}x{} dpi=96 lang=ja", step,
                                                                  path_text(png), image.width, image.height));
    write_picture(fmt::format("wizard_shot_ja_step{}.png", step), image);
    std::filesystem::remove(dir_.base() / "Korvel" / "korvel.log");
  }
}

TEST_F(WizardShot, At144DpiEveryLengthScales) {
  const test::ScopedUserValue kept(L"Control Panel\\Desktop", L"LogPixels");
  const DWORD dpi = 144;
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
  const auto png = out("wizard144.png");
  ASSERT_EQ(run(L"--lang=en --wizard-step=4 --wizard-shot=" + test::quoted(png)), std::optional<DWORD>(0));
  auto read = test::read_png(test::read_all(png));
  ASSERT_TRUE(std::holds_alternative<test::PngImage>(read)) << std::get<std::string>(read);
  const test::PngImage& image = std::get<test::PngImage>(read);
  // The client area is 840 × 750 and the frame lies around it.
  EXPECT_GE(image.width, 840u);
  EXPECT_GE(image.height, 750u);
  EXPECT_EQ(test::logged_line("wizard-shot: step"),
            fmt::format("wizard-shot: step 4 wrote {} {}x{} dpi=144 lang=en", path_text(png), image.width, image.height));
  write_picture("wizard_shot_144dpi_login.png", image);
}

// Logged, and the mode fails with exit code 1, so a script never takes a missing picture for one.
TEST_F(WizardShot, APictureThatCannotBeWrittenIsLoggedAndFails) {
  const auto png = out("missing") / "a.png";
  ASSERT_EQ(run(L"--lang=en --wizard-shot=" + test::quoted(png)), std::optional<DWORD>(1));
  const std::string head = fmt::format("wizard-shot: can't write {}: ", path_text(png));
  EXPECT_GT(test::logged_line(head).size(), head.size());
  EXPECT_FALSE(std::filesystem::exists(png));
}

// Icon resource 1 of korvel.exe itself: the group of every size, each loaded at its size and at the
// wizard's 114 and 171 pixels (96 and 144 DPI), a light snowflake on a transparent square.
TEST(ProgramIcon, LoadsFromKorvelExeAtEverySize) {
  const HMODULE exe = LoadLibraryExW(test::korvel_exe().c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr) << GetLastError();
  const HRSRC group = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  const auto* dir = static_cast<const std::uint8_t*>(LockResource(LoadResource(exe, group)));
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir[4] | dir[5] << 8, static_cast<int>(tools::PROGRAM_ICON_SIZES.size()));
  EXPECT_EQ(SizeofResource(exe, group), 6u + 14u * tools::PROGRAM_ICON_SIZES.size());
  std::vector<int> sizes(tools::PROGRAM_ICON_SIZES.begin(), tools::PROGRAM_ICON_SIZES.end());
  sizes.insert(sizes.end(), {114, 171});
  for (const int size : sizes) {
    SCOPED_TRACE(size);
    const HICON icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << GetLastError();
    const SIZE got = test::icon_size(icon);
    EXPECT_EQ(got.cx, size);
    EXPECT_EQ(got.cy, size);
    const std::vector<std::uint32_t> px = test::icon_over(icon, 0xFFFFFFu);
    DestroyIcon(icon);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(size * size));
    EXPECT_EQ(px.front(), 0xFFFFFFu);  // the corners are transparent
    EXPECT_EQ(px.back(), 0xFFFFFFu);
    const std::uint32_t centre = px[static_cast<std::size_t>(size / 2 * size + size / 2)];
    EXPECT_NE(centre, 0xFFFFFFu);
    EXPECT_GT(centre & 0xFF, centre >> 16) << std::hex << centre;  // blue over red: the snowflake
  }
  FreeLibrary(exe);
}

}  // namespace
}  // namespace korvel
