/*
 * Checks the text of a log line, the rotation of korvel.log to korvel.log.old, and how data_dir()
 * settles on its folder when a Tamberok folder may lie beside it. The tests hold a ScopedDataDir
 * and inspect the files on disk after each call. Rotation depends on two values: log_line looks at
 * the file's size only once LOG_BYTES_SINCE_CHECK exceeds LOG_CHECK_EVERY, and rotates only when
 * that size exceeds LOG_ROTATE_BYTES. The counter is shared by the whole process, so the fixture
 * sets it before each LogFile test.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "core/os.h"
#include "core/settings.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

TEST(LogText, TimeStampAndClock) {
  EXPECT_EQ(log_line_text(1765000000, "start v2.0.0"), "[1765000000] start v2.0.0");
  // A FILETIME counts 100 ns ticks from 1601, and the large constant is 1970 on that scale. The
  // extra 9999999 ticks are one short of a second, so the result must be cut down to 42, not
  // rounded to 43.
  EXPECT_EQ(unix_seconds_from_filetime(116444736000000000 + 10000000 * 42 + 9999999), 42u);
  // A clock before 1970 writes "[0] ".
  EXPECT_EQ(log_line_text(unix_seconds_from_filetime(1000), "x"), "[0] x");
}

class LogFile : public ::testing::Test {
 protected:
  // The largest value makes the next log_line check the size, as the first line of a run does.
  // Without it a test would inherit the count left by the one before.
  void SetUp() override { LOG_BYTES_SINCE_CHECK = std::numeric_limits<std::uint64_t>::max(); }
  std::filesystem::path dir() const { return dir_.base() / "Korvel"; }
  std::filesystem::path log() const { return dir() / "korvel.log"; }
  std::filesystem::path old() const { return dir() / "korvel.log.old"; }
  // Replaces any log with n zero bytes and leaves the counter alone. The zeros hold no '[' or line
  // feed, so leftovers of the old content are easy to tell from logged lines.
  void make_log_of_size(std::uint64_t n) {
    std::filesystem::create_directories(dir());
    test::write_all(log(), "");
    std::filesystem::resize_file(log(), n);
  }
  test::ScopedDataDir dir_;
};

TEST_F(LogFile, FirstLineOfARunRotatesAnOversizedLog) {
  make_log_of_size(5000000);
  log_line("start");
  EXPECT_EQ(std::filesystem::file_size(old()), 5000000u);
  const std::string text = test::read_all(log());
  // A '[' at the front shows that the line went into a new file, not after the zero bytes.
  EXPECT_EQ(text.front(), '[');
  EXPECT_NE(text.find("] start\n"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

// The bound itself is still allowed: a log of exactly LOG_ROTATE_BYTES is checked and kept, and
// that check restarts the counter.
TEST_F(LogFile, RotationBoundary) {
  make_log_of_size(LOG_ROTATE_BYTES);
  log_line("a");
  EXPECT_FALSE(std::filesystem::exists(old()));
  // One line later the log is one byte over the bound, but the counter has not run out yet.
  make_log_of_size(LOG_ROTATE_BYTES + 1);
  log_line("b");
  EXPECT_FALSE(std::filesystem::exists(old()));
  // One above LOG_CHECK_EVERY is the smallest count that brings on a check.
  LOG_BYTES_SINCE_CHECK = LOG_CHECK_EVERY + 1;
  log_line("c");
  EXPECT_TRUE(std::filesystem::exists(old()));
  // Line "b" was appended before the rotation, so the old file is larger than the size set above.
  EXPECT_GT(std::filesystem::file_size(old()), LOG_ROTATE_BYTES + 1);
  // The four characters of "] c\n" must end the file, so "c" is the only line in the new log.
  EXPECT_EQ(test::read_all(log()).find("] c\n") + 4, test::read_all(log()).size());
}

TEST_F(LogFile, CounterCountsEachLineWithItsLineFeed) {
  log_line("x");  // the check of the run's first line resets the counter
  const std::uint64_t first = LOG_BYTES_SINCE_CHECK;
  EXPECT_EQ(first, std::filesystem::file_size(log()));
  // At exactly 65535 counted bytes no check happens; one more byte and the next line checks.
  LOG_BYTES_SINCE_CHECK = LOG_CHECK_EVERY;
  make_log_of_size(LOG_ROTATE_BYTES + 10);
  // The count is compared before the line's own bytes are added: "y" goes in unchecked and pushes
  // the counter over the limit, so "z" is the line that rotates.
  log_line("y");
  EXPECT_FALSE(std::filesystem::exists(old()));
  EXPECT_GT(LOG_BYTES_SINCE_CHECK.load(), LOG_CHECK_EVERY);
  log_line("z");
  EXPECT_TRUE(std::filesystem::exists(old()));
  // After a rotation the counter holds just the bytes of "z" with its stamp and line feed, which
  // is the whole new log.
  EXPECT_EQ(LOG_BYTES_SINCE_CHECK.load(), std::filesystem::file_size(log()));
}

// When the old log cannot be moved away, its content is dropped so that the file cannot grow
// without end; the new line is still written.
TEST_F(LogFile, FailedRotationEmptiesTheLog) {
  // A folder that is not empty cannot be replaced by the rename.
  std::filesystem::create_directories(old() / "held");
  make_log_of_size(LOG_ROTATE_BYTES + 100);
  log_line("fresh");
  const std::string text = test::read_all(log());
  EXPECT_EQ(text.substr(0, 1), "[");
  EXPECT_EQ(text.substr(text.size() - 7), " fresh\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

// Text is written as it is, so the second line in the file carries no time stamp. A reader of the
// log cannot count on '[' at every line start.
TEST_F(LogFile, LineFeedInsideTextSpansTwoLines) {
  log_line("one\ntwo");
  const std::string text = test::read_all(log());
  EXPECT_NE(text.find("] one\ntwo\n"), std::string::npos);
}

// A variable set to an empty text counts as missing.
TEST(DataDir, WithoutLocalAppDataUsesTheTemporaryFolder) {
  test::ScopedDataDir scoped;
  os::set_env_var("LOCALAPPDATA", "");
  EXPECT_EQ(data_dir(), os::temp_dir() / "Korvel");
}

TEST(DataDir, MovesTamberokIntoPlace) {
  test::ScopedDataDir scoped;
  test::write_all(scoped.base() / "Tamberok" / "settings.txt", "snow=icy\n");
  EXPECT_EQ(data_dir(), scoped.base() / "Korvel");
  EXPECT_FALSE(std::filesystem::exists(scoped.base() / "Tamberok"));
  EXPECT_EQ(test::read_all(scoped.base() / "Korvel" / "settings.txt"), "snow=icy\n");
}

// Only a folder is carried over. A plain file of that name is left alone and must not keep the
// data folder from being made and used.
TEST(DataDir, AFileNamedTamberokStaysAndTheFolderIsMade) {
  test::ScopedDataDir scoped;
  test::write_all(scoped.base() / "Tamberok", "not a folder\n");
  EXPECT_EQ(data_dir(), scoped.base() / "Korvel");
  EXPECT_TRUE(std::filesystem::is_directory(scoped.base() / "Korvel"));
  EXPECT_EQ(test::read_all(scoped.base() / "Tamberok"), "not a folder\n");
  settings_set("snow", "icy");
  EXPECT_EQ(settings_get("snow"), "icy");
}

TEST(DataDir, BothPresentMovesNothing) {
  test::ScopedDataDir scoped;
  test::write_all(scoped.base() / "Tamberok" / "settings.txt", "old=1\n");
  test::write_all(scoped.base() / "Korvel" / "settings.txt", "new=1\n");
  // Called for its effect on the disk: the two folders are neither merged nor overwritten.
  data_dir();
  EXPECT_EQ(test::read_all(scoped.base() / "Tamberok" / "settings.txt"), "old=1\n");
  EXPECT_EQ(test::read_all(scoped.base() / "Korvel" / "settings.txt"), "new=1\n");
}

TEST(DataDir, CreatedAgainAfterDeletion) {
  test::ScopedDataDir scoped;
  const auto d = data_dir();
  std::filesystem::remove_all(d);
  // Nothing calls data_dir() between the removal and this line, so logging has to bring the folder
  // back by itself.
  log_line("back");
  EXPECT_TRUE(std::filesystem::exists(d / "korvel.log"));
}

TEST(DataDir, TheOlderFolderIsCarriedOverAtTheFirstUseOnly) {
  test::ScopedDataDir scoped;
  // This first call uses up the one chance to carry an older folder over; none exists yet.
  const auto d = data_dir();
  // Removed while the program runs, with an older folder that turned up since: the data folder
  // is made again, empty, and the older one stays where it is.
  std::filesystem::remove_all(d);
  test::write_all(scoped.base() / "Tamberok" / "settings.txt", "snow=icy\n");
  EXPECT_EQ(data_dir(), d);
  EXPECT_TRUE(std::filesystem::is_directory(d));
  EXPECT_FALSE(std::filesystem::exists(d / "settings.txt"));
  EXPECT_EQ(test::read_all(scoped.base() / "Tamberok" / "settings.txt"), "snow=icy\n");
}

TEST(DataDir, ThreadsAtTheFirstUseAllFindTheOlderFilesMoved) {
  test::ScopedDataDir scoped;
  test::write_all(scoped.base() / "Tamberok" / "settings.txt", "snow=icy\n");
  std::vector<std::filesystem::path> found(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start, so each reference stays valid, and each
  // thread writes an element of its own without a lock.
  for (auto& f : found) threads.emplace_back([&f] { f = data_dir(); });
  for (auto& t : threads) t.join();
  for (const auto& f : found) EXPECT_EQ(f, scoped.base() / "Korvel");
  EXPECT_EQ(test::read_all(scoped.base() / "Korvel" / "settings.txt"), "snow=icy\n");
  EXPECT_FALSE(std::filesystem::exists(scoped.base() / "Tamberok"));
}

}  // namespace
}  // namespace korvel
