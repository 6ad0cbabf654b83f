/*
 * Checks how a wallpaper choice is stored, applied and undone, with a fake desktop in place of the
 * system's. The first tests cover the settings text that remembers the user's own pictures. The
 * fixture's tests then send names through change_wallpaper and compare four results: the last log
 * line, the settings text, the fake's recorded calls and the picture files. State carries over
 * from step to step within a test, so the order of the changes matters. The last test reads the
 * real built-in pictures.
 */
#include "shell/wallpaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

TEST(SavedWallpaperText, ParsesTheMineLinesAndKeepsTheRest) {
  struct Case {
    std::string text;
    SavedWallpaper saved;
  };
  // Bad values are skipped and do not end the parse. 2147483648 is one past the 32-bit signed
  // maximum, so no position results. Of the five lines in the next case only mine.+3 survives: the
  // others have no monitor before the bar, a number that is not one (x1), no number, or
  // 4294967296, one past the 32-bit unsigned range.
  const Case cases[] = {
      {"mine.pos=+4\n", {4, {}}},
      {"mine.pos=-2\r\nmine.pos=fill\n", {std::nullopt, {}}},
      {"mine.pos=fill\nmine.pos=3\n", {3, {}}},
      {"mine.pos=2147483648\n", {std::nullopt, {}}},
      {"mine.0=|C:\\a.jpg\nmine.x1=dev|p\nmine.+3=dev|p\nmine.=d|q\nmine.4294967296=e|r\n", {std::nullopt, {{"dev", "p"}}}},
      // File order counts, not the number; the path runs from the first bar to the end.
      {" mine.7 = dev7|C:\\x|y.jpg \nlang=en\nmine.1=dev1|\nnoequals\n",
       {std::nullopt, {{"dev7", "C:\\x|y.jpg"}, {"dev1", ""}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_saved_wallpaper(c.text), c.saved) << c.text;

  // The old mine lines go, even one with a leading space, and so do blank lines; minex=1 stays
  // because it lacks the dot. The new lines are appended at the end, numbered from 0.
  EXPECT_EQ(settings_text_mine("lang=en\n\n mine.pos=1\nnoequals\r\nmine.0=a|b\nminex=1\n", {5, {{"d0", "A"}, {"d1", ""}}}),
            "lang=en\nnoequals\nminex=1\nmine.pos=5\nmine.0=d0|A\nmine.1=d1|\n");
  // With nothing to remember no mine line is written, so the text ends up empty.
  EXPECT_EQ(settings_text_mine("mine.3=a|b\n\n", {}), "");
}

TEST(SavedWallpaperText, LinesEndedByACarriageReturnAloneAreEachKept) {
  // As old Mac editors save: the lines after a mine line are lines of their own, never part of it.
  EXPECT_EQ(settings_text_mine("mine.pos=0\rsnow=icy\rlang=fr\r", {1, {}}), "snow=icy\nlang=fr\nmine.pos=1\n");
  // The reader splits at the same lone returns, so the last path is "p" without a trailing return.
  EXPECT_EQ(parse_saved_wallpaper("lang=fr\rmine.pos=3\rmine.0=d|p\r"), (SavedWallpaper{3, {{"d", "p"}}}));
}

// The desktop as the system's wallpaper object shows it, with every call recorded.
struct FakeDesktop final : WallpaperApi {
  struct Monitor {
    std::string path;
    std::string wallpaper;
    // A detached monitor stays in the list, so its path can still be looked up.
    bool attached = true;
    bool refuses = false;  // SetWallpaper fails on it
  };
  std::vector<Monitor> monitors;
  // Starts at 2 because a picture change sets 4: the tests can tell the user's remembered position
  // from the applied one.
  std::int32_t position = 2;
  // Holds the setters' calls in order; reads are not recorded.
  std::vector<std::string> calls;
  // Counts attempts, failed ones included, so a test can show that the desktop was not reached.
  int opened = 0;
  std::optional<std::string> open_error;  // the object cannot be made

  // The monitor methods dereference the result unchecked, so a test must keep every monitor the
  // settings remember in the list. The pointer is good only until the list grows.
  Monitor* find(const std::string& path) {
    for (Monitor& m : monitors) {
      if (m.path == path) return &m;
    }
    return nullptr;
  }

  std::optional<std::string> open() override {
    ++opened;
    return open_error;
  }
  Result<std::uint32_t> monitor_count() override { return static_cast<std::uint32_t>(monitors.size()); }
  Result<std::string> monitor_path(std::uint32_t i) override { return monitors.at(i).path; }
  bool attached(const std::string& p) override { return find(p)->attached; }
  Result<std::string> get_wallpaper(const std::string& p) override { return find(p)->wallpaper; }
  // The call is recorded before the refusal, so a refused set still shows in calls, while the
  // monitor keeps its old picture.
  std::optional<std::string> set_wallpaper(const std::string& p, const std::string& file) override {
    calls.push_back("set " + p);
    Monitor* m = find(p);
    if (m->refuses) return std::string("Access is denied. (0x80070005)");
    m->wallpaper = file;
    return std::nullopt;
  }
  Result<std::int32_t> get_position() override { return position; }
  std::optional<std::string> set_position(std::int32_t p) override {
    calls.push_back("position " + std::to_string(p));
    position = p;
    return std::nullopt;
  }
};

// Two monitors with pictures of the user's own, and a data folder per test. dir_ is a member, so
// it is in place before SetUp asks for data_dir().
class Wallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_.monitors = {{"dev0", "C:\\Users\\ann\\A.jpg"}, {"dev1", "C:\\Users\\ann\\B.png"}};
    // Each picture gets its own length and byte, so a mixed-up index shows: old-town, at index 2,
    // is 12 bytes of 0xA2.
    for (std::size_t i = 0; i < WALLPAPERS.size(); ++i) jpegs_[i] = std::vector<std::uint8_t>(10 + i, 0xA0 + i);
    files_.folder = data_dir() / "Wallpapers";
    for (const std::vector<std::uint8_t>& jpeg : jpegs_) files_.jpegs.emplace_back(jpeg);
  }

  // An empty name means the user's own wallpaper, which the log calls "mine".
  void change(std::string_view name) { change_wallpaper(name, desktop_, files_); }

  std::string photo_path(std::string_view name) const {
    return path_text(files_.folder / (std::string(name) + ".jpg"));
  }

  // Gives an empty string when nothing was logged, so a comparison fails instead of reading past
  // an empty list.
  std::string last_log() const {
    const std::vector<std::string> lines = test::log_texts();
    return lines.empty() ? std::string() : lines.back();
  }

  test::ScopedDataDir dir_;
  FakeDesktop desktop_;
  std::vector<std::uint8_t> jpegs_[WALLPAPERS.size()];
  WallpaperFiles files_;
};

TEST_F(Wallpaper, ChooseChooseAgainAndRestoreEveryMonitor) {
  settings_set("lang", "en");
  change("old-town");
  EXPECT_EQ(last_log(), "settings: wallpaper=old-town (2 monitors)");
  EXPECT_EQ(settings_read(), "lang=en\nwallpaper=old-town\nmine.pos=2\nmine.0=dev0|C:\\Users\\ann\\A.jpg\n"
                             "mine.1=dev1|C:\\Users\\ann\\B.png\n");
  // The position is set once, ahead of the pictures.
  EXPECT_EQ(desktop_.calls, (std::vector<std::string>{"position 4", "set dev0", "set dev1"}));
  EXPECT_EQ(desktop_.monitors[0].wallpaper, photo_path("old-town"));
  EXPECT_EQ(test::read_all(photo_path("old-town")), std::string(12, static_cast<char>(0xA2)));

  // The system may report the program's own picture in another letter case; it is still not the
  // user's. A monitor attached since is remembered now.
  std::string shown = photo_path("old-town");
  std::transform(shown.begin(), shown.end(), shown.begin(), [](unsigned char c) { return std::toupper(c); });
  desktop_.monitors[1].wallpaper = shown;
  desktop_.monitors.push_back({"dev2", ""});
  // The desktop now shows the program's position; the memory must keep the user's 2, not take this
  // 4.
  desktop_.position = 4;
  change("toy-village");
  EXPECT_EQ(last_log(), "settings: wallpaper=toy-village (3 monitors)");
  EXPECT_EQ(parse_saved_wallpaper(settings_read()),
            (SavedWallpaper{2, {{"dev0", "C:\\Users\\ann\\A.jpg"}, {"dev1", "C:\\Users\\ann\\B.png"}, {"dev2", ""}}}));
  EXPECT_EQ(settings_get("wallpaper"), "toy-village");

  desktop_.calls.clear();
  change("");
  EXPECT_EQ(last_log(), "settings: wallpaper=mine (3 monitors)");
  EXPECT_EQ(desktop_.calls, (std::vector<std::string>{"position 2", "set dev0", "set dev1", "set dev2"}));
  EXPECT_EQ(desktop_.monitors[0].wallpaper, "C:\\Users\\ann\\A.jpg");
  EXPECT_EQ(desktop_.monitors[1].wallpaper, "C:\\Users\\ann\\B.png");
  EXPECT_EQ(desktop_.monitors[2].wallpaper, "");
  // A full restore removes the choice and the whole memory, leaving unrelated settings.
  EXPECT_EQ(settings_read(), "lang=en\n");

  // Nothing remembered: nothing to put back.
  change("");
  EXPECT_EQ(last_log(), "settings: wallpaper=mine (0 monitors)");
}

TEST_F(Wallpaper, AMonitorThatFailsKeepsItsMemoryAndTheChoiceStaysStored) {
  desktop_.monitors[1].refuses = true;
  change("old-town");
  EXPECT_EQ(last_log(), "settings: wallpaper old-town failed: dev1: Access is denied. (0x80070005)");
  // The failure on dev1 does not undo dev0, which was already covered.
  EXPECT_EQ(desktop_.monitors[0].wallpaper, photo_path("old-town"));
  EXPECT_EQ(settings_get("wallpaper"), "old-town");
  // The memory was on disk before any monitor was covered.
  EXPECT_EQ(parse_saved_wallpaper(settings_read()).monitors.size(), 2u);

  desktop_.monitors[1].refuses = false;
  change("old-town");
  EXPECT_EQ(settings_get("wallpaper"), "old-town");

  // Restoring while one monitor refuses and another is detached forgets only the one put back.
  desktop_.monitors[0].attached = false;
  desktop_.monitors[1].refuses = true;
  // Attached after the last change, so it was never remembered; the restore neither touches nor
  // counts it.
  desktop_.monitors.push_back({"dev2", "C:\\C.jpg"});
  change("");
  EXPECT_EQ(last_log(), "settings: wallpaper mine failed: dev1: Access is denied. (0x80070005)");
  // Nothing was put back here, so both memories stay, while the wallpaper line is already gone.
  // The detached dev0 is not reported as a failure; it waits for a later restore.
  EXPECT_EQ(settings_read(), "mine.pos=2\nmine.0=dev0|C:\\Users\\ann\\A.jpg\nmine.1=dev1|C:\\Users\\ann\\B.png\n");
  desktop_.monitors[0].attached = true;
  desktop_.monitors[1].refuses = false;
  change("");
  EXPECT_EQ(last_log(), "settings: wallpaper=mine (2 monitors)");
  EXPECT_EQ(desktop_.monitors[0].wallpaper, "C:\\Users\\ann\\A.jpg");
  EXPECT_EQ(settings_read(), "");
}

TEST_F(Wallpaper, AnUnknownNameStoresNothingAMissingObjectKeepsTheChoice) {
  // The line break is logged as "?", and since an unknown name is not stored, updates=0 cannot
  // become a setting of its own.
  change("nosuch\nupdates=0");
  EXPECT_EQ(last_log(), "settings: wallpaper nosuch?updates=0 failed: unknown photo");
  EXPECT_EQ(desktop_.opened, 0);
  EXPECT_EQ(settings_read(), "");
  desktop_.open_error = "0x80040154";
  change("old-town");
  EXPECT_EQ(last_log(), "settings: wallpaper old-town failed: DesktopWallpaper: 0x80040154");
  // The choice is stored before the object is opened, but there are no mine lines, as the desktop
  // could not be read.
  EXPECT_EQ(settings_read(), "wallpaper=old-town\n");
  EXPECT_FALSE(std::filesystem::exists(files_.folder));
}

TEST_F(Wallpaper, APictureFileIsWrittenAgainUnlessItHoldsTheBuiltInBytes) {
  const std::string want(12, static_cast<char>(0xA2));
  // The second damaged file has the right length of 12, so comparing sizes alone would not pass.
  // Choosing the same picture again still repairs its file.
  for (const std::string& damaged : {std::string("trunc"), std::string(12, 'x')}) {
    test::write_all(photo_path("old-town"), damaged);
    change("old-town");
    EXPECT_EQ(test::read_all(photo_path("old-town")), want);
  }
  // A folder that cannot be made ends the change before anything is remembered.
  std::filesystem::remove_all(files_.folder);
  test::write_all(files_.folder, "a file where the folder goes");
  settings_set("lang", "en");
  change("toy-village");
  // Only the start is compared, because the rest is the reason for the failed write.
  EXPECT_TRUE(last_log().starts_with("settings: wallpaper toy-village failed: write " + photo_path("toy-village") + ": "))
      << last_log();
  EXPECT_EQ(settings_get("wallpaper"), "toy-village");
}

TEST(WallpaperPhotos, EveryBuiltInPictureIsAJpegOfItsListedSize) {
  for (std::size_t i = 0; i < WALLPAPERS.size(); ++i) {
    const std::span<const std::uint8_t> jpeg = wallpaper_jpeg(i);
    // Stops the test before the indexing below could run outside a short or empty picture.
    ASSERT_GT(jpeg.size(), 1000u) << WALLPAPERS[i].name;
    // A JPEG begins with the marker FF D8 and ends with FF D9.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    // The frame header (SOF0 or SOF2) holds the height, then the width.
    std::size_t at = 2;
    std::optional<std::pair<int, int>> size;
    // The furthest byte read is at + 8, so this bound keeps every read inside the picture; a
    // picture without a frame header ends the loop with size unset.
    while (at + 9 < jpeg.size() && !size) {
      const std::uint8_t marker = jpeg[at + 1];
      // Big-endian, and it counts its own two bytes but not the marker's two, hence the 2 + length
      // step: a 16-byte segment at 2 leads to the next marker at 20.
      const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
      if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
        // Stored as width, then height, the reverse of the file's order. Width bytes 07 80 give
        // 1920.
        size.emplace(jpeg[at + 7] << 8 | jpeg[at + 8], jpeg[at + 5] << 8 | jpeg[at + 6]);
      }
      at += 2 + length;
    }
    ASSERT_TRUE(size) << WALLPAPERS[i].name;
    EXPECT_EQ(size->first, WALLPAPERS[i].width) << WALLPAPERS[i].name;
    EXPECT_EQ(size->second, WALLPAPERS[i].height) << WALLPAPERS[i].name;
  }
  // An index past the list gives an empty span. A list long enough to include index 7 would
  // contradict the size check above, so this number must then move.
  EXPECT_TRUE(wallpaper_jpeg(7).empty());
}

}  // namespace
}  // namespace korvel
