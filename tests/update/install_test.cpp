/*
 * Installs a staged update over a real program file in a scratch folder, and checks the bytes and
 * companion files (.new, .old, .bad) left behind after success and after injected failures. The
 * file functions copy_in, put_old_back and restore_missing_program are driven directly through a
 * FaultyFs, whose fault set picks the steps that fail. The Install fixture then runs
 * install_planned as a whole, with a FakeHandover that records process and event calls instead of
 * making them. Results are read from four places: the files, the recorded calls, the settings, and
 * the log together with the hub's status.
 */
#include "update/install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/faulty_fs.h"
#include "update/update_feeds.h"
#include "update/file_checks.h"
#include "update/update_paths.h"
#include "update/update_hub.h"
#include "update/update_status.h"

namespace korvel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::FaultyFs;
using test::RUNNING;

// The two contents differ, so comparing the program file with them tells which version is in
// place.
constexpr const char* OLD_BYTES = "MZ previous version";
constexpr const char* NEW_BYTES = "MZ new version 1.3.0";

// Members are initialised in the order they are declared, and each path is built from one above
// it, so data has to stay first and folder before program.
struct InstallFolder {
  test::ScopedDataDir data;
  std::filesystem::path folder = data.base() / "Program Files" / "Korvel";
  std::filesystem::path program = folder / "korvel.exe";
  std::filesystem::path staged = data.base() / "Korvel" / "update" / "1.3.0.exe";
  // The digest that copy_in is told to expect. It can only be computed once the constructor has
  // written the staged file.
  std::string sha;

  InstallFolder() {
    test::write_all(program, OLD_BYTES);
    test::write_all(staged, NEW_BYTES);
    sha = *sha256_file_hex(staged);
  }
  // An empty suffix names the program file itself; ".old", ".new" and ".bad" name its companions.
  std::string bytes(std::string_view suffix = "") const { return test::read_all(with_suffix(program, suffix)); }
  bool has(std::string_view suffix) const { return std::filesystem::exists(with_suffix(program, suffix)); }
};

TEST(CopyIn, PutsTheNewFileInAndKeepsThePreviousAsOld) {
  InstallFolder f;
  FaultyFs fs;
  EXPECT_FALSE(copy_in(fs, f.program, f.staged, f.sha).has_value());
  EXPECT_EQ(f.bytes(), NEW_BYTES);
  EXPECT_EQ(f.bytes(".old"), OLD_BYTES);
  EXPECT_FALSE(f.has(".new"));
}

TEST(CopyIn, EveryFailedStepLeavesTheRunnableProgram) {
  struct Case {
    // Each fault names an operation, then its source and target: "rename exe>.old" fails the move
    // of the program file to .old.
    std::set<std::string> faults;
    const char* error;      // the start of the error text
    const char* program;    // the program file's bytes afterwards
  };
  // The cases follow the order of the steps: copy to .new, hash .new, move the program to .old,
  // move .new in. The first three fail while the program file is still under its own name. From
  // the fourth on it has already been moved to .old, so the old bytes are there only because
  // copy_in put them back.
  const Case cases[] = {
      {{"copy staged>.new"}, "copy: disk full", OLD_BYTES},
      {{"hash .new>"}, "copy does not match", OLD_BYTES},
      {{"rename exe>.old"}, "move aside: access denied", OLD_BYTES},
      {{"rename .new>exe"}, "move in: access denied", OLD_BYTES},
      // Even the rename back fails: the previous file is copied back from .old.
      {{"rename .new>exe", "rename .old>exe"}, "move in: access denied", OLD_BYTES},
  };
  for (const Case& c : cases) {
    InstallFolder f;
    FaultyFs fs;
    fs.faults = c.faults;
    const auto e = copy_in(fs, f.program, f.staged, f.sha);
    ASSERT_TRUE(e.has_value()) << c.error;
    EXPECT_EQ(e->text, c.error);
    // An empty not_restored means a program file is in place, even where the rename back failed
    // and the copy had to do it.
    EXPECT_FALSE(e->not_restored.has_value()) << c.error;
    EXPECT_EQ(f.bytes(), c.program) << c.error;
    EXPECT_FALSE(f.has(".new")) << c.error;
  }
}

TEST(CopyIn, AStagedFileThatChangedAfterItsCheckIsNotMovedIn) {
  InstallFolder f;
  FaultyFs fs;
  // No fault is injected here. The staged file stays as it was and the expected digest is a wrong
  // one, which gives the same mismatch as a file altered after its check.
  const auto e = copy_in(fs, f.program, f.staged, std::string(64, 'a'));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->text, "copy does not match");
  EXPECT_EQ(f.bytes(), OLD_BYTES);
  EXPECT_FALSE(f.has(".new"));
}

TEST(CopyIn, SaysSoWhenThePreviousFileCannotBePutBackAtAll) {
  InstallFolder f;
  FaultyFs fs;
  // Blocks the move in and both ways back, the rename and then the copy.
  fs.faults = {"rename .new>exe", "rename .old>exe", "copy .old>exe"};
  const auto e = copy_in(fs, f.program, f.staged, f.sha);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->text, "move in: access denied");
  // Joins the errors of both attempts in the order they were made: the rename's, then the copy's.
  EXPECT_EQ(e->not_restored, "access denied; disk full");
  EXPECT_EQ(f.bytes(".old"), OLD_BYTES);  // the previous version is kept
}

// A new version is in place (korvel.exe) with the previous one beside it (.old).
struct RolledForward : InstallFolder {
  // The base constructor has already written the old bytes to the program file, so they are
  // written to .old and the program file is then overwritten.
  RolledForward() {
    test::write_all(with_suffix(program, ".old"), OLD_BYTES);
    test::write_all(program, NEW_BYTES);
  }
};

TEST(PutOldBack, RestoresThePreviousFileAndLeavesNoCompanions) {
  RolledForward f;
  FaultyFs fs;
  EXPECT_EQ(put_old_back(fs, f.program), std::nullopt);
  EXPECT_EQ(f.bytes(), OLD_BYTES);
  EXPECT_FALSE(f.has(".old"));
  EXPECT_FALSE(f.has(".bad"));
}

TEST(PutOldBack, FailuresKeepAProgramFile) {
  struct Case {
    std::set<std::string> faults;
    // Deletes .old before the call, so that the error comes from the real folder and not from a
    // fault.
    bool remove_old;
    const char* error;
    const char* program;
  };
  // In the third case the new file goes back from .bad, so the new bytes remain. In the fourth
  // that rename fails too and the program file ends up with the old bytes, although the same error
  // is returned: an error from put_old_back does not tell which version is in place.
  const Case cases[] = {
      {{}, true, "no .old to go back to", NEW_BYTES},
      {{"rename exe>.bad"}, false, "move bad aside: access denied", NEW_BYTES},
      {{"rename .old>exe"}, false, "move old back: access denied", NEW_BYTES},
      {{"rename .old>exe", "rename .bad>exe"}, false, "move old back: access denied", OLD_BYTES},
  };
  for (const Case& c : cases) {
    RolledForward f;
    if (c.remove_old) std::filesystem::remove(with_suffix(f.program, ".old"));
    FaultyFs fs;
    fs.faults = c.faults;
    EXPECT_EQ(put_old_back(fs, f.program), c.error);
    EXPECT_EQ(f.bytes(), c.program) << c.error;
  }
}

// Records what the installer asks of the processes and the event.
class FakeHandover final : public Handover {
 public:
  // An empty error means the call succeeds, and outcome defaults to Started, so a test that sets
  // nothing gets a hand-over that works.
  std::optional<std::string> event_error;
  std::optional<std::string> start_error;
  Wait outcome = Wait::Started;
  std::optional<std::string> detached_error;
  std::vector<std::string> calls;
  std::optional<std::string> pending_at_start;  // update_pending when the new version started

  std::optional<std::string> create_event() override {
    calls.push_back("create_event");
    return event_error;
  }
  void close_event() override { calls.push_back("close_event"); }
  void release_mutex() override { calls.push_back("release_mutex"); }
  std::optional<std::string> start_new(const std::filesystem::path& program, const std::string& arg) override {
    // Only the file name is recorded, as the folder is a scratch one.
    calls.push_back("start_new " + path_text(program.filename()) + " " + arg);
    // Read at this moment because a rollback clears the setting later; it shows what a new version
    // would find when it starts.
    pending_at_start = settings_get("update_pending");
    return start_error;
  }
  Wait wait_new(std::chrono::milliseconds limit) override {
    calls.push_back("wait_new " + std::to_string(limit.count()));
    return outcome;
  }
  void end_new(std::chrono::milliseconds limit) override { calls.push_back("end_new " + std::to_string(limit.count())); }
  void let_new_run() override { calls.push_back("let_new_run"); }
  std::optional<std::string> start_detached(const std::filesystem::path& program, const std::string& arg) override {
    calls.push_back("start_detached " + path_text(program.filename()) + " " + arg);
    return detached_error;
  }
};

// GoogleTest builds a new fixture for each test, so faults, recorded calls and hub state do not
// carry over.
struct Install : ::testing::Test {
  InstallFolder f;
  FaultyFs fs;
  FakeHandover handover;
  std::string pid = std::to_string(current_process_id());
  UpdateHub hub;

  // The status of a run that has 1.3.0 staged. Tests of a failed install watch it fall back to
  // Available.
  void SetUp() override {
    hub.update_status.change([](UpdateShared& s) {
      s.state = UpdateState::Ready;
      s.version = "1.3.0";
    });
  }
  // The plan leaves its wait limit at the default. The result is true once the mutex was released,
  // even if the new version was then rolled back, and false when the install stopped before that.
  bool install() {
    return install_planned(hub, {"1.3.0", f.sha, f.program, f.staged, RUNNING, "menu"}, fs, handover);
  }
};

TEST_F(Install, HandsOverToANewVersionThatSignals) {
  EXPECT_TRUE(install());
  // ElementsAre checks the order too: the event exists before the new version starts, and is
  // closed only after the wait for it.
  EXPECT_THAT(handover.calls, ElementsAre("create_event", "release_mutex", "start_new korvel.exe --updated-from=" + RUNNING + ":" + pid,
                                          "wait_new 30000", "close_event", "let_new_run"));
  EXPECT_EQ(handover.pending_at_start, "1.3.0|" + RUNNING + "|0");
  EXPECT_EQ(f.bytes(), NEW_BYTES);
  EXPECT_EQ(f.bytes(".old"), OLD_BYTES);
  EXPECT_THAT(test::log_texts(), ElementsAre("update: installing 1.3.0 (menu)", "update: " + RUNNING + " -> 1.3.0 ok"));
}

TEST_F(Install, ANewVersionThatDoesNotStartIsRolledBack) {
  handover.outcome = Handover::Wait::Failed;
  EXPECT_TRUE(install());
  // The new process is ended before the files are put back for good: Windows does not delete the
  // program file of a running process, and .bad has to go.
  EXPECT_THAT(handover.calls,
              ElementsAre("create_event", "release_mutex", "start_new korvel.exe --updated-from=" + RUNNING + ":" + pid, "wait_new 30000",
                          "close_event", "end_new 10000", "start_detached korvel.exe --update-failed=1.3.0"));
  EXPECT_EQ(f.bytes(), OLD_BYTES);
  EXPECT_FALSE(f.has(".old"));
  EXPECT_FALSE(f.has(".bad"));
  EXPECT_EQ(settings_get("update_failed"), "1.3.0");
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);
  EXPECT_THAT(reported_texts(hub), Contains("update: 1.3.0 did not start, back to " + RUNNING));
  EXPECT_THAT(test::log_texts(), ElementsAre("update: installing 1.3.0 (menu)", "update: 1.3.0 did not start, back to " + RUNNING));
}

TEST_F(Install, ANewVersionThatCannotBeStartedIsRolledBack) {
  handover.start_error = "bad exe format";
  handover.detached_error = "gone";
  EXPECT_TRUE(install());
  // Without a process there is nothing to wait for or to end, so wait_new and end_new are missing.
  // The old version failing to start as well changes neither the rollback nor the recorded
  // failure.
  EXPECT_THAT(handover.calls, ElementsAre("create_event", "release_mutex", "start_new korvel.exe --updated-from=" + RUNNING + ":" + pid,
                                          "close_event", "start_detached korvel.exe --update-failed=1.3.0"));
  EXPECT_EQ(f.bytes(), OLD_BYTES);
  EXPECT_EQ(settings_get("update_failed"), "1.3.0");
  EXPECT_THAT(test::log_texts(), ElementsAre("update: installing 1.3.0 (menu)", "update: could not start 1.3.0 (bad exe format)",
                                             "update: could not start " + RUNNING + " again (gone)"));
}

TEST_F(Install, NothingChangesWhenTheEventCannotBeMadeOrAlreadyExists) {
  handover.event_error = "it already exists";
  EXPECT_FALSE(install());
  // Making the event is the first step, so there is no event to close and no file has been
  // touched.
  EXPECT_THAT(handover.calls, ElementsAre("create_event"));
  EXPECT_EQ(f.bytes(), OLD_BYTES);
  EXPECT_FALSE(f.has(".old"));
  EXPECT_TRUE(hub.install_failed);
  EXPECT_EQ(hub.update_status.copy().state, UpdateState::Available);
  EXPECT_THAT(test::log_texts(),
              ElementsAre("update: installing 1.3.0 (menu)",
                          "update: install failed, nothing changed (event: it already exists); not trying again until the next start"));
}

TEST_F(Install, AFailedCopyInChangesNothingAndIsNotTriedAgain) {
  fs.faults = {"rename .new>exe"};
  EXPECT_FALSE(install());
  // The files are copied in between making the event and releasing the mutex. A failure there
  // closes the event and keeps the mutex.
  EXPECT_THAT(handover.calls, ElementsAre("create_event", "close_event"));
  EXPECT_EQ(f.bytes(), OLD_BYTES);
  EXPECT_TRUE(hub.install_failed);
  const UpdateShared s = hub.update_status.copy();
  EXPECT_EQ(s.state, UpdateState::Available);
  EXPECT_EQ(s.version, "1.3.0");
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);
  EXPECT_THAT(test::log_texts(), Contains("update: install failed, nothing changed (move in: access denied); not trying again "
                                          "until the next start"));
}

TEST_F(Install, AMissingProgramFileIsNeverCalledNothingChanged) {
  fs.faults = {"rename .new>exe", "rename .old>exe", "copy .old>exe"};
  EXPECT_FALSE(install());
  const auto log = test::log_texts();
  // Guards the use of log[1] below; log[0] is the "installing" line.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_THAT(log[1], HasSubstr("could not be put back"));
  EXPECT_THAT(log[1], ::testing::Not(HasSubstr("nothing changed")));
  EXPECT_EQ(f.bytes(".old"), OLD_BYTES);
}

TEST_F(Install, AProgramFileLeftMissingIsPutBackByTheRunThatLeftIt) {
  fs.faults = {"rename .new>exe", "rename .old>exe", "copy .old>exe"};
  EXPECT_FALSE(install());
  // The rest of the test needs a program file that is really missing.
  ASSERT_FALSE(f.has(""));
  // Still failing at the end of the run: .old stays for the next attempt.
  EXPECT_FALSE(restore_missing_program(fs, f.program));
  EXPECT_EQ(f.bytes(".old"), OLD_BYTES);
  fs.faults.clear();
  EXPECT_TRUE(restore_missing_program(fs, f.program));
  EXPECT_EQ(f.bytes(), OLD_BYTES);
  const auto log = test::log_texts();
  EXPECT_THAT(log, Contains("update: the program file is missing, and .old could not be put back (access denied; disk full); "
                            ".old is kept"));
  EXPECT_EQ(log.back(), "update: the program file was missing, put back from .old");
}

TEST(RestoreMissingProgram, PutsOldBackOnlyInPlaceOfAMissingProgramFile) {
  struct Case {
    const char* name;
    bool program_there;
    bool old_there;
    std::set<std::string> faults;
    // True whenever a program file is there afterwards, also when nothing had to be done.
    bool in_place;                        // the result
    std::optional<std::string> program;  // the program file's bytes afterwards
    bool old_after;
    std::vector<std::string> log;
  };
  const std::string put_back = "update: the program file was missing, put back from .old";
  // old_after tells the two ways back apart: a rename uses .old up, a copy leaves it. A program
  // file that is present is left alone whatever .old holds, and with neither file there the result
  // is false without a log line.
  const Case cases[] = {
      {"program there", true, true, {}, true, NEW_BYTES, true, {}},
      {"renamed back", false, true, {}, true, OLD_BYTES, false, {put_back}},
      {"copied back", false, true, {"rename .old>exe"}, true, OLD_BYTES, true, {put_back}},
      {"neither works", false, true, {"rename .old>exe", "copy .old>exe"}, false, std::nullopt, true,
       {"update: the program file is missing, and .old could not be put back (access denied; disk full); .old is kept"}},
      {"nothing to put back", false, false, {}, false, std::nullopt, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RolledForward f;
    if (!c.program_there) std::filesystem::remove(f.program);
    if (!c.old_there) std::filesystem::remove(with_suffix(f.program, ".old"));
    FaultyFs fs;
    fs.faults = c.faults;
    EXPECT_EQ(restore_missing_program(fs, f.program), c.in_place);
    EXPECT_EQ(f.has(""), c.program.has_value());
    if (c.program) {
      EXPECT_EQ(f.bytes(), *c.program);
    }
    EXPECT_EQ(f.has(".old"), c.old_after);
    EXPECT_EQ(test::log_texts(), c.log);
  }
}

TEST(Rollback, WithoutOldStillRecordsTheFailureAndStartsTheProgram) {
  RolledForward f;
  std::filesystem::remove(with_suffix(f.program, ".old"));
  // Set by hand, as no install ran before this rollback; it has to be gone afterwards.
  settings_set("update_pending", "1.3.0|" + RUNNING + "|0");
  FaultyFs fs;
  FakeHandover handover;
  UpdateHub hub;
  rollback(hub, fs, handover, f.program, "1.3.0", RUNNING, false);
  // The program started here is still the new version, as the bytes below show, and it is told of
  // the failure all the same.
  EXPECT_THAT(handover.calls, ElementsAre("start_detached korvel.exe --update-failed=1.3.0"));
  EXPECT_EQ(settings_get("update_failed"), "1.3.0");
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);
  EXPECT_THAT(test::log_texts(), ElementsAre("update: rollback failed (no .old to go back to)"));
  EXPECT_EQ(f.bytes(), NEW_BYTES);
}

}  // namespace
}  // namespace korvel
