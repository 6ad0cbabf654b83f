#include "update/update_start.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "core/settings.h"
#include "feed_test_keys.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/faulty_fs.h"
#include "update/update_notices.h"
#include "update/update_feeds.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using test::RUNNING;

// A record is the version being tried, the version before it and the number of its starts, split
// at '|'. The count has to fit 32 unsigned bits: 4294967295 is read, while one more gives no
// record at all instead of a wrapped 0.
TEST(PendingUpdate, ParsesTheStoredRecord) {
  struct Case {
    std::string text;
    std::optional<PendingUpdate> want;
  };
  // Only the count can spoil a record with enough fields: empty versions are taken, and a fourth
  // field is dropped, so a|b|+3|x reads as 3. One leading plus is allowed; a second one, a minus
  // or a blank after the digits is not.
  const Case cases[] = {
      {RUNNING + "|1.2.3|2", PendingUpdate{RUNNING, "1.2.3", 2}},
      {"a|b|+3|x", PendingUpdate{"a", "b", 3}},
      {"||0", PendingUpdate{"", "", 0}},
      {"a|b|4294967295", PendingUpdate{"a", "b", 4294967295u}},
      {"a|b|", std::nullopt},
      {"a|b|4294967296", std::nullopt},
      {"a|b", std::nullopt},
      {"a|b|++1", std::nullopt},
      {"a|b|1 ", std::nullopt},
      {"a|b|-1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_pending_update(c.text), c.want) << c.text;
}

// The decision rests on the name and the running version alone. The table holds while RUNNING is
// at least 1.2.3 and below 1.3.0-rc.1; a RUNNING outside that range turns some of the expected
// values around.
TEST(UpdateFolderSweep, RemovesOnlyWhatEarlierUpdatesLeft) {
  struct Case {
    std::string name;
    bool removed;
  };
  // A pre-release sorts before its release. That makes the beta of RUNNING older than RUNNING, so
  // it goes, while 1.3.0-rc.1 is already newer and stays.
  const Case cases[] = {
      // What downloads and checks leave, whatever their names.
      {"1.3.0.part", true},
      {"x.part", true},
      {"check-x", true},
      // Program files and archives of versions not newer than the running one.
      {RUNNING + ".exe", true},
      {"1.2.3.exe", true},
      {"0.9.0.exe", true},
      {RUNNING + "-beta.1.exe", true},
      {"1.2.3.zip", true},
      // Newer versions stay staged.
      {"1.3.0.exe", false},
      {"1.3.0.zip", false},
      {"1.3.0-rc.1.exe", false},
      // Names the update never gives: no version, white space, another case, another extension.
      {"notes.zip", false},
      {"setup.exe", false},
      {"0.9.exe", false},
      {".exe", false},
      {" 1.2.3.exe", false},
      {"1.2.3 .exe", false},
      {"1.2.3.EXE", false},
      {"1.2.3.exe.txt", false},
      {"exe", false},
      {"Check-x", false},
      {"feed.json", false},
      {"readme.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(left_behind(c.name, RUNNING), c.removed) << c.name;
}

// The language asked for comes first, then English. Without either there are no notes, rather than
// notes in some other language: only French, asked for Japanese, gives nothing.
TEST(ReleaseNotes, FallBackToEnglish) {
  const std::map<std::string, std::string> notes{{"en", "Better snow"}, {"fr", "Meilleure neige"}};
  EXPECT_EQ(notes_for(notes, "fr"), "Meilleure neige");
  EXPECT_EQ(notes_for(notes, "ja"), "Better snow");
  EXPECT_EQ(notes_for({{"fr", "x"}}, "ja"), std::nullopt);
}

// A data folder and an install folder of their own, with a record of what the start asked the
// installer to do.
class UpdateAtStart : public ::testing::Test, public StartHandover {
 protected:
  // Has to stay the first member: program is built from data.base(), and members are initialised
  // in the order of their declaration.
  test::ScopedDataDir data;
  std::filesystem::path program = data.base() / "install" / "korvel.exe";
  std::vector<PendingUpdate> rolled_back;
  int installs = 0;
  // The answer install_at_launch gives. True plays an install that took over, and the start then
  // returns true as well.
  bool install_hands_over = false;
  // A pointer, so that a test can put a FaultyFs in place between two starts. The test owns that
  // object and has to keep it alive for the starts that use it.
  FsOps* fs_ops = &system_fs();
  // One hub serves all starts of a test. Flags and notices of an earlier start are still there
  // unless the test resets them.
  UpdateHub hub;

  // A start without a program file tries to put .old back, so each test begins with one and
  // removes it where that repair is the subject.
  void SetUp() override { test::write_all(program, "MZ running"); }

  // Only takes note of the request. The record in the settings and the files stay as the start
  // left them.
  void roll_back(const std::filesystem::path&, const PendingUpdate& p) override { rolled_back.push_back(p); }
  // The call is counted whatever the answer, so installs tells how often a start asked, not how
  // often an install took over.
  bool install_at_launch() override {
    ++installs;
    return install_hands_over;
  }

  // Goes through the real argument parser, with the program path put in front as in a real
  // argument list. The arguments of a test are thus checked from their raw text on.
  bool start(std::vector<std::string> args = {}) {
    StartEnv env;
    args.insert(args.begin(), path_text(program));
    env.args = parse_update_args(args);
    env.program = program;
    env.updates_folder = updates_dir();
    return update_at_start(hub, env, *fs_ops, *this);
  }
  bool has(std::string_view suffix) const { return std::filesystem::exists(with_suffix(program, suffix)); }
  // Reads a copy and leaves the queue as it is, so notices add up over several starts until a test
  // replaces them.
  std::vector<Notice> notices() const {
    const std::deque<Notice> q = hub.notices.copy();
    return {q.begin(), q.end()};
  }
};

// A start raises the stored count before it goes on, so one that dies later has still been
// counted. From 0 the three starts store 1, 2 and 3; the fourth finds 3 and asks for the rollback
// instead of storing 4.
TEST_F(UpdateAtStart, CountsTheStartsOfANewVersionAndRollsBackAtTheFourth) {
  test::write_all(with_suffix(program, ".old"), "MZ previous");
  settings_set("update_pending", RUNNING + "|1.2.3|0");
  for (int run = 1; run <= 3; ++run) {
    // In real use each start is a new process with a fresh hub. Without the reset, the flag from
    // the pass before would satisfy the check below.
    hub.rollback_guard = false;
    EXPECT_FALSE(start());
    EXPECT_EQ(settings_get("update_pending"), RUNNING + fmt::format("|1.2.3|{}", run));
    EXPECT_TRUE(hub.rollback_guard.load());
  }
  EXPECT_THAT(rolled_back, IsEmpty());
  EXPECT_TRUE(has(".old"));
  hub.rollback_guard = false;
  EXPECT_TRUE(start());
  // The rollback gets the record as it was read: the count is 3, the fourth start is not added.
  EXPECT_THAT(rolled_back, ElementsAre(PendingUpdate{RUNNING, "1.2.3", 3}));
  EXPECT_FALSE(hub.rollback_guard.load());
  EXPECT_THAT(test::log_texts(), Contains("update: " + RUNNING + " did not start, back to 1.2.3"));
}

// A record for another version is not this start's to count: the 5 is neither raised nor taken as
// a reason to roll back. While that record can be read .old stays, but .bad goes at once.
TEST_F(UpdateAtStart, LeavesOtherVersionsAndCleansUpBesideTheProgram) {
  test::write_all(with_suffix(program, ".old"), "MZ previous");
  test::write_all(with_suffix(program, ".bad"), "MZ failed");
  settings_set("update_pending", "1.3.0|" + RUNNING + "|5");
  EXPECT_FALSE(start());
  EXPECT_EQ(settings_get("update_pending"), "1.3.0|" + RUNNING + "|5");
  EXPECT_FALSE(hub.rollback_guard.load());
  EXPECT_TRUE(has(".old"));
  EXPECT_FALSE(has(".bad"));

  // Without a record (or with one that does not read) the previous file has no use.
  settings_set("update_pending", "damaged");
  EXPECT_FALSE(start());
  EXPECT_FALSE(has(".old"));
  EXPECT_TRUE(has(""));

  // Without .old the count only grows, and stays readable at its end.
  settings_set("update_pending", RUNNING + "|1.2.3|4294967295");
  // The start before removed .old, so even a count far above 3 has nothing to go back to. The
  // count stops at the largest 32-bit number; one more would wrap to 0 or be a number the parser
  // refuses.
  EXPECT_FALSE(start());
  EXPECT_EQ(settings_get("update_pending"), RUNNING + "|1.2.3|4294967295");
  EXPECT_THAT(rolled_back, IsEmpty());
}

// The repair has to come before the clean-up beside the program. Both ways to put the file back,
// rename and copy, are made to fail, as either one could restore it alone. The start goes on even
// then and returns false.
TEST_F(UpdateAtStart, AMissingProgramFileGetsOldBackBeforeOldCanGo) {
  std::filesystem::remove(program);
  test::write_all(with_suffix(program, ".old"), "MZ previous");
  test::FaultyFs fs;
  fs.faults = {"rename .old>exe", "copy .old>exe"};
  fs_ops = &fs;
  // Without a pending record .old would be deleted; as the only copy it stays.
  EXPECT_FALSE(start());
  EXPECT_FALSE(has(""));
  EXPECT_EQ(test::read_all(with_suffix(program, ".old")), "MZ previous");
  EXPECT_THAT(test::log_texts(), Contains(::testing::StartsWith("update: the program file is missing, and .old could not be put back (")));

  // The same FaultyFs without its faults: the next start tries the repair again and succeeds, so
  // one failure is not final.
  fs.faults.clear();
  EXPECT_FALSE(start());
  EXPECT_EQ(test::read_all(program), "MZ previous");
  EXPECT_FALSE(has(".old"));
  EXPECT_THAT(test::log_texts(), Contains("update: the program file was missing, put back from .old"));
}

TEST_F(UpdateAtStart, SweepsTheUpdateFolderAndInstallsAtLaunch) {
  const std::filesystem::path dir = updates_dir();
  // The sweep takes four of these eight: the running version, 0.9.0, the .part file and check-x.
  // 1.3.0.exe is newer than RUNNING and stays staged.
  for (const std::string& name : std::vector<std::string>{RUNNING + ".exe", "0.9.0.exe", "notes.zip", "1.3.0.part", "check-x",
                                                          "1.3.0.exe", "feed.json", "readme.txt"}) {
    test::write_all(dir / name, "x");
  }
  // Its name begins with check- and would fit the rule for files, so it shows that folders are
  // passed over.
  std::filesystem::create_directories(dir / "check-folder");  // the update writes no folders
  settings_set("updates", "0");
  EXPECT_FALSE(start());
  EXPECT_EQ(installs, 0);  // switched off: never installed, but not swept away either
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(path_text(e.path().filename()));
  // A directory listing has no fixed order, so the names are sorted before they are compared; the
  // log lines below follow that same listing and need it too.
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ElementsAre("1.3.0.exe", "check-folder", "feed.json", "notes.zip", "readme.txt"));
  std::vector<std::string> removed;
  for (const std::string& line : test::log_texts()) {
    if (line.starts_with("update: removed ")) removed.push_back(line);
  }
  std::sort(removed.begin(), removed.end());
  EXPECT_THAT(removed, ElementsAre("update: removed 0.9.0.exe from the update folder",
                                   "update: removed " + RUNNING + ".exe from the update folder",
                                   "update: removed 1.3.0.part from the update folder",
                                   "update: removed check-x from the update folder"));

  settings_set("updates", "1");
  EXPECT_FALSE(start());
  EXPECT_EQ(installs, 1);
  // Being asked and handing over are separate: the start before asked once, got false and went on,
  // while this one gets true and ends.
  install_hands_over = true;
  EXPECT_TRUE(start());
  EXPECT_EQ(installs, 2);
  // A value other than the two the settings window writes may be a no: nothing installs by
  // itself, and it says so; nor while the line is not UTF-8 text.
  install_hands_over = false;
  settings_set("updates", "off");
  EXPECT_FALSE(start());
  EXPECT_EQ(installs, 2);
  EXPECT_THAT(test::log_texts(), Contains("settings: bad value \"off\" for updates, using 0"));
  // Written straight to the file, since the byte ff occurs nowhere in UTF-8 text.
  test::write_all(settings_path(), "updates=\xff\n");
  EXPECT_FALSE(start());
  EXPECT_EQ(installs, 2);
}

// The one fault matches the removal of both files. A failure line for each shows that the sweep
// went on after the first failure.
TEST_F(UpdateAtStart, ARemovalThatFailsIsLoggedAndTheRestGoOn) {
  const std::filesystem::path dir = updates_dir();
  for (const char* name : {"1.2.3.exe", "1.3.0.part"}) test::write_all(dir / name, "x");
  test::FaultyFs fs;
  fs.faults = {"remove staged>"};
  fs_ops = &fs;
  EXPECT_FALSE(start());
  EXPECT_THAT(test::log_texts(), ::testing::IsSupersetOf({"update: could not remove 1.2.3.exe from the update folder",
                                                          "update: could not remove 1.3.0.part from the update folder"}));
  EXPECT_THAT(test::log_texts(), Not(Contains(::testing::StartsWith("update: removed "))));
  EXPECT_TRUE(std::filesystem::exists(dir / "1.2.3.exe"));
}

TEST_F(UpdateAtStart, ReportsTheOutcomeOfTheLastUpdate) {
  // The stored feed announces the running version: its notes come with the notice.
  test::write_all(updates_dir() / "feed.json",
                  test_keys::signed_feed(R"({"schema":1,"release":{"version":")" + RUNNING + R"(","notes":{"en":"Better snow"},"platforms":{}}})",
                                         {test_keys::TestKey::R1}));
  // Given twice, the first argument counts: the process id is 4242 and not 1, and the log names
  // 1.2.3 and not 1.0.0.
  EXPECT_FALSE(start({"--updated-from=1.2.3:4242", "--updated-from=1.0.0:1"}));
  EXPECT_EQ(hub.updated_from_pid.copy(), 4242u);
  EXPECT_EQ(installs, 0);  // the new version never installs again at its first start
  EXPECT_THAT(notices(), ElementsAre(Notice{"Korvel was updated to " + RUNNING + ".", "Better snow", std::nullopt}));
  EXPECT_THAT(test::log_texts(), Contains("update: running " + RUNNING + ", updated from 1.2.3"));

  struct Case {
    std::string arg;
    std::optional<std::uint32_t> pid;
    std::string line;
  };
  // The value is split at its first colon. In the last case that leaves " forged:5" as the process
  // id, which is no number; a split at the last colon would give 5. A version that does not read
  // is logged as unknown and never quoted, so its line break cannot begin a log line of its own.
  const Case cases[] = {
      {"--updated-from=1.2.3", std::nullopt, "update: running " + RUNNING + ", updated from 1.2.3"},
      {"--updated-from=1.2.3:+77", 77, "update: running " + RUNNING + ", updated from 1.2.3"},
      {"--updated-from=1.2.3:x", std::nullopt, "update: running " + RUNNING + ", updated from 1.2.3"},
      {"--updated-from=bad\nline:5", 5, "update: running " + RUNNING + ", updated from an unknown version"},
      {"--updated-from=1.2\nupdate: forged:5", std::nullopt, "update: running " + RUNNING + ", updated from an unknown version"},
  };
  // The notes came from the stored feed; without it the notice is still given, with empty details.
  std::filesystem::remove(updates_dir() / "feed.json");
  for (const Case& c : cases) {
    hub.notices.replace({});
    // No case expects 9, so a start that leaves the old value in place fails the check, also where
    // no process id is expected.
    hub.updated_from_pid.replace(9);
    EXPECT_FALSE(start({c.arg}));
    EXPECT_EQ(hub.updated_from_pid.copy(), c.pid) << c.arg;
    EXPECT_EQ(test::log_texts().back(), c.line) << c.arg;
    EXPECT_THAT(notices(), ElementsAre(Notice{"Korvel was updated to " + RUNNING + ".", "", std::nullopt})) << c.arg;
  }
  // The argument alone holds back the install at launch, even where its version or process id
  // cannot be read.
  EXPECT_EQ(installs, 0);
}

// The notice quotes the version from the argument, so it is given only when that text reads as a
// version; otherwise a log line takes its place.
TEST_F(UpdateAtStart, ReportsARollBackOnlyForAVersion) {
  EXPECT_FALSE(start({"--update-failed=1.3.0"}));
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_THAT(notices()[0].text, ::testing::HasSubstr("1.3.0"));
  EXPECT_EQ(notices()[0].details, "");

  hub.notices.replace({});
  EXPECT_FALSE(start({"--update-failed=not a version"}));
  EXPECT_THAT(notices(), IsEmpty());
  EXPECT_THAT(test::log_texts(), Contains("update: --update-failed= names no version, no notice"));
}

// The rollback that started this run could not write settings.txt: the run records the failed
// version from its argument as soon as the file can be written, and installs nothing before.
TEST_F(UpdateAtStart, RecordsTheFailedVersionOnceSettingsCanTakeIt) {
  const std::string cannot =
      "update: settings.txt cannot record yet that 1.3.0 did not start; nothing is installed until it can";
  // A folder with something in it stands where the file should be. Reading fails although the path
  // exists, which differs from a settings file that is not there yet.
  std::filesystem::create_directories(settings_path() / "held");  // there, but it cannot be read
  EXPECT_FALSE(start({"--update-failed=1.3.0"}));
  EXPECT_THAT(test::log_texts(), Contains(cannot));
  EXPECT_EQ(hub.unrecorded_failure.copy(), "1.3.0");
  // A later try that fails again returns Unreadable without a second log line; the count of 1 at
  // the end depends on that.
  EXPECT_EQ(record_failed_update(hub), FailureRecord::Unreadable);

  std::filesystem::remove_all(settings_path());
  // The version waits in the hub until a try succeeds. That try stores it and empties the field,
  // so there is nothing left to record twice.
  EXPECT_EQ(record_failed_update(hub), FailureRecord::Recorded);
  EXPECT_EQ(settings_get("update_failed"), "1.3.0");
  EXPECT_EQ(hub.unrecorded_failure.copy(), std::nullopt);
  EXPECT_THAT(test::log_texts(), Contains("update: recorded that 1.3.0 did not start"));

  // Recorded by the rollback, or no version named: nothing to record, nothing said.
  EXPECT_FALSE(start({"--update-failed= 1.3.0"}));
  EXPECT_FALSE(start({"--update-failed=not a version"}));
  EXPECT_EQ(hub.unrecorded_failure.copy(), std::nullopt);
  EXPECT_EQ(settings_get("update_failed"), "1.3.0");
  const auto log = test::log_texts();
  // Counted over the whole log of the test: a second copy would mean that a retry or one of the
  // later starts spoke again.
  EXPECT_EQ(std::count(log.begin(), log.end(), cannot), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "update: recorded that 1.3.0 did not start"), 1);
}

TEST_F(UpdateAtStart, ACleanExitClearsTheGuardOnce) {
  settings_set("update_pending", RUNNING + "|1.2.3|1");
  // Takes the place of a start that counted itself, which leaves this flag set.
  hub.rollback_guard = true;
  clear_rollback_guard_at_exit(hub);
  // The second call finds the guard already cleared, so it changes nothing and adds no second line
  // to the log.
  clear_rollback_guard_at_exit(hub);
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);
  const auto lines = test::log_texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "update: clean exit, rollback guard cleared"), 1);
}

}  // namespace
}  // namespace korvel
