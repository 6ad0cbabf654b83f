#include "update/install_win.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "core/settings.h"
#include "core/text.h"
#include "core/version.h"
#include "feed_test_keys.h"
#include "support/fake_curl_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/curl.h"
#include "update/faulty_fs.h"
#include "update/feed.h"
#include "update/feed_build.h"
#include "update/file_checks.h"
#include "update/update_check.h"
#include "update/update_feeds.h"
#include "update/update_fixtures_win.h"
#include "update/update_paths.h"
#include "update/update_start.h"
#include "update/update_hub.h"
#include "update/update_status.h"

namespace korvel {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using test::RUNNING;

int next_install_folder = 0;

// An install folder with blanks and non-ASCII letters in its path, holding the previous
// version as korvel.exe, and a stand-in new version staged in the data folder.
struct WineInstall {
  test::ScopedDataDir data;
  // Outside the temporary folder (the build folder), where the write test lets an install in.
  // Named by the time as well: process ids repeat between Wine prefixes, and a folder left by
  // a stand-in that still ran at the end of an earlier test must not be reused.
  std::filesystem::path root = std::filesystem::current_path() /
                               ("install-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) +
                                "-" + std::to_string(next_install_folder++));
  std::filesystem::path folder = root / text_path("Prögram Files") / text_path("Korvel Ä");
  std::filesystem::path program = folder / "korvel.exe";
  std::filesystem::path staged = data.base() / "Korvel" / "update" / "1.3.0.exe";
  std::string previous;  // the previous version's bytes
  std::string fresh;     // the staged version's bytes
  UniqueHandle mutex{CreateMutexW(nullptr, FALSE, nullptr)};
  UpdateHub hub;  // the update state of the run that installs

  explicit WineInstall(const std::string& fixture) {
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(staged.parent_path());
    std::filesystem::copy_file(test::update_fixture("previous"), program);
    std::filesystem::copy_file(test::update_fixture(fixture), staged);
    previous = test::read_all(program);
    fresh = test::read_all(staged);
  }
  ~WineInstall() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // The hand-over waits the program's own bound: it ends as soon as the new version signals or
  // exits, which a busy machine may take seconds to start. Only a version that hangs waits it
  // out, so its case gives a short one.
  InstallPlan plan(std::chrono::milliseconds handover_wait = HANDOVER_WAIT) const {
    return {"1.3.0", *sha256_file_hex(staged), program, staged, RUNNING, "menu", handover_wait};
  }
  std::string bytes(std::string_view suffix = "") const { return test::read_all(with_suffix(program, suffix)); }
  bool has(std::string_view suffix) const { return std::filesystem::exists(with_suffix(program, suffix)); }

  // The lines the stand-ins wrote, waiting a bounded time for a line that starts with `first`
  // (a started process records itself a moment later).
  std::vector<std::string> runs(const std::string& first = {}) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
      lines.clear();
      std::istringstream in(test::read_all(folder / "fixture-runs.txt"));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (first.empty() || std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(first); })) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
  }
  // Starts the program file and waits for it: proof that a runnable program is in place.
  bool runnable() const {
    const auto result = [&] {
      UniqueHandle m;
      WinHandover h(m);
      return h.start_detached(program, "--probe");
    }();
    return !result && !runs("record --probe").empty() &&
           std::find(runs().begin(), runs().end(), "record --probe") != runs().end();
  }
};

// Makes the staged version a program file of another machine: its version resource reads,
// its start fails.
void make_unstartable(WineInstall& w) {
  std::string bytes = w.fresh;
  const auto pe = static_cast<std::size_t>(static_cast<unsigned char>(bytes[0x3c]) | static_cast<unsigned char>(bytes[0x3d]) << 8);
  bytes[pe + 4] = static_cast<char>(0x64);
  bytes[pe + 5] = static_cast<char>(0xAA);  // IMAGE_FILE_MACHINE_ARM64
  test::write_all(w.staged, bytes);
  w.fresh = bytes;
}

std::string pid() { return std::to_string(GetCurrentProcessId()); }

// The hand-over's bound for the stand-in: short for the one that never signals nor ends.
std::chrono::milliseconds hang_wait(std::string_view fixture) {
  return fixture == "hang" ? std::chrono::milliseconds(3000) : HANDOVER_WAIT;
}

// The status of a run that staged 1.3.0.
void show_ready(UpdateHub& hub) {
  hub.update_status.change([](UpdateShared& s) {
    s.state = UpdateState::Ready;
    s.version = "1.3.0";
  });
}

TEST(InstallUnderWine, ANewVersionThatSetsTheEventTakesOver) {
  for (const char* fixture : {"signal", "exit77"}) {
    SCOPED_TRACE(fixture);
    WineInstall w(fixture);
    show_ready(w.hub);
    WinHandover handover(w.mutex);
    EXPECT_TRUE(install_planned(w.hub, w.plan(), system_fs(), handover));
    EXPECT_EQ(w.mutex, nullptr);  // handed over
    EXPECT_EQ(w.bytes(), w.fresh);
    EXPECT_EQ(w.bytes(".old"), w.previous);
    EXPECT_FALSE(w.has(".new"));
    EXPECT_EQ(settings_get("update_pending"), "1.3.0|" + RUNNING + "|0");
    EXPECT_THAT(w.runs(), Contains(std::string(fixture) + " --updated-from=" + RUNNING + ":" + pid()));
    EXPECT_THAT(test::log_texts(), Contains("update: " + RUNNING + " -> 1.3.0 ok"));
  }
}

// The hand-over of a machine too busy to begin its wait before the new version has signalled
// and ended: the wait begins only once the process is gone.
class LateWait final : public Handover {
 public:
  explicit LateWait(WinHandover& inner) : inner_(inner) {}
  std::optional<std::string> create_event() override { return inner_.create_event(); }
  void close_event() override { inner_.close_event(); }
  void release_mutex() override { inner_.release_mutex(); }
  std::optional<std::string> start_new(const std::filesystem::path& program, const std::string& arg) override {
    return inner_.start_new(program, arg);
  }
  Wait wait_new(std::chrono::milliseconds limit) override {
    // The stand-in ends at once; the bound only keeps a broken one from hanging the test.
    const HANDLE process = inner_.new_process();
    ended_first = process != nullptr && WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
    if (ended_first) GetExitCodeProcess(process, &exit_code);
    return inner_.wait_new(limit);
  }
  void end_new(std::chrono::milliseconds limit) override { inner_.end_new(limit); }
  void let_new_run() override { inner_.let_new_run(); }
  std::optional<std::string> start_detached(const std::filesystem::path& program, const std::string& arg) override {
    return inner_.start_detached(program, arg);
  }

  bool ended_first = false;
  DWORD exit_code = 0;

 private:
  WinHandover& inner_;
};

// The new version set the event and ended with 0 before the wait began: both handles are
// signalled, the process first, and the event decides. It is a start, not a rollback.
TEST(InstallUnderWine, ANewVersionThatSignalledAndEndedBeforeTheWaitTakesOver) {
  WineInstall w("signal");
  show_ready(w.hub);
  WinHandover handover(w.mutex);
  LateWait late(handover);
  EXPECT_TRUE(install_planned(w.hub, w.plan(), system_fs(), late));
  ASSERT_TRUE(late.ended_first);
  EXPECT_EQ(late.exit_code, 0u);
  EXPECT_EQ(w.bytes(), w.fresh);
  EXPECT_EQ(w.bytes(".old"), w.previous);
  EXPECT_EQ(settings_get("update_pending"), "1.3.0|" + RUNNING + "|0");
  EXPECT_EQ(settings_get("update_failed"), std::nullopt);
  EXPECT_THAT(test::log_texts(), Contains("update: " + RUNNING + " -> 1.3.0 ok"));
  EXPECT_THAT(w.runs(), Not(Contains(HasSubstr("--update-failed="))));
}

TEST(InstallUnderWine, ANewVersionThatFailsIsRolledBackToTheSameBytes) {
  for (const char* fixture : {"exit1", "hang", "never starts"}) {
    SCOPED_TRACE(fixture);
    const bool never = std::string_view(fixture) == "never starts";
    WineInstall w(never ? "signal" : fixture);
    show_ready(w.hub);
    if (never) make_unstartable(w);
    WinHandover handover(w.mutex);
    EXPECT_TRUE(install_planned(w.hub, w.plan(hang_wait(fixture)), system_fs(), handover));
    EXPECT_EQ(w.bytes(), w.previous);
    EXPECT_FALSE(w.has(".old"));
    EXPECT_FALSE(w.has(".bad"));
    EXPECT_FALSE(w.has(".new"));
    EXPECT_EQ(settings_get("update_failed"), "1.3.0");
    EXPECT_EQ(settings_get("update_pending"), std::nullopt);
    EXPECT_THAT(w.runs("record --update-failed=1.3.0"), Contains("record --update-failed=1.3.0"));
    const auto log = test::log_texts();
    if (never) {
      EXPECT_THAT(log, Contains(HasSubstr("update: could not start 1.3.0 (")));
    } else {
      EXPECT_THAT(w.runs(), Contains(std::string(fixture) + " --updated-from=" + RUNNING + ":" + pid()));
      EXPECT_THAT(log, Contains("update: 1.3.0 did not start, back to " + RUNNING));
    }
  }
}

TEST(InstallUnderWine, AnEventThatAlreadyExistsChangesNothing) {
  WineInstall w("signal");
  show_ready(w.hub);
  const std::u16string name = wide(updated_event_name(GetCurrentProcessId()));
  const HANDLE squatter = CreateEventW(nullptr, TRUE, TRUE, reinterpret_cast<const wchar_t*>(name.c_str()));
  WinHandover handover(w.mutex);
  EXPECT_FALSE(install_planned(w.hub, w.plan(), system_fs(), handover));
  CloseHandle(squatter);
  EXPECT_NE(w.mutex, nullptr);
  EXPECT_EQ(w.bytes(), w.previous);
  EXPECT_TRUE(w.hub.install_failed);
}

TEST(InstallUnderWine, EveryInjectedFailureOfCopyInLeavesARunnableProgram) {
  const std::set<std::string> cases[] = {
      {"copy staged>.new"},
      {"hash .new>"},
      {"rename exe>.old"},
      {"rename .new>exe"},
      {"rename .new>exe", "rename .old>exe"},
  };
  for (const auto& faults : cases) {
    SCOPED_TRACE(*faults.begin());
    WineInstall w("signal");
    show_ready(w.hub);
    test::FaultyFs fs;
    fs.faults = faults;
    WinHandover handover(w.mutex);
    EXPECT_FALSE(install_planned(w.hub, w.plan(), fs, handover));
    EXPECT_NE(w.mutex, nullptr);
    EXPECT_EQ(w.bytes(), w.previous);
    EXPECT_TRUE(w.runnable());
    EXPECT_THAT(test::log_texts(), Contains(HasSubstr("update: install failed, nothing changed (")));
    EXPECT_EQ(w.hub.update_status.copy().state, UpdateState::Available);
  }
}

TEST(InstallUnderWine, TheStoredFeedAndTheStagedFileAreCheckedAgain) {
  WineInstall w("signal");
  const std::filesystem::path feed = w.staged.parent_path() / "feed.json";
  // The stored feed offers the staged file, needing the version given to update from.
  const auto store_feed = [&](const std::string& min_from) {
    const std::string needs = min_from.empty() ? "" : R"("min_from":")" + min_from + R"(",)";
    const std::string payload = R"({"schema":1,"release":{"version":"1.3.0",)" + needs +
                                R"("platforms":{"windows-x64":{"url":"https://127.0.0.1/k.exe","sha256":")" +
                                *sha256_file_hex(w.staged) + R"(","size":)" + std::to_string(w.fresh.size()) + "}}}}";
    test::write_all(feed, test_keys::signed_feed(payload, {test_keys::TestKey::R1}));
  };
  store_feed("");
  const auto plan = plan_install(w.hub, w.program, "launch", {});
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->version, "1.3.0");
  EXPECT_EQ(plan->staged, w.staged);
  // A version that failed earlier in this chain of starts is never installed again.
  EXPECT_FALSE(plan_install(w.hub, w.program, "launch", {"1.3.0"}).has_value());

  // A release installs over the running version when it needs at most that version.
  const Version running = *parse_version(PROGRAM_VERSION);
  store_feed(std::string(PROGRAM_VERSION));
  EXPECT_TRUE(plan_install(w.hub, w.program, "launch", {}).has_value());
  store_feed(std::to_string(running.major) + "." + std::to_string(running.minor) + "." + std::to_string(running.patch + 1));
  EXPECT_FALSE(plan_install(w.hub, w.program, "launch", {}).has_value());
  store_feed("");

  // While settings.txt cannot be read its revocations are unknown: nothing is installed.
  std::filesystem::create_directories(settings_path() / "inside");
  EXPECT_FALSE(plan_install(w.hub, w.program, "launch", {}).has_value());
  EXPECT_THAT(test::log_texts(), Contains("update: settings.txt cannot be read, not installing"));
  std::filesystem::remove_all(settings_path());
  EXPECT_TRUE(plan_install(w.hub, w.program, "launch", {}).has_value());

  // A version that a rollback could not record holds every install back until settings.txt
  // takes it: here a reader holds the file open, so it can be read but not replaced.
  w.hub.unrecorded_failure.replace("1.2.9");
  test::write_all(settings_path(), "snow=icy\n");
  const HANDLE reader = CreateFileW(settings_path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(plan_install(w.hub, w.program, "launch", {}).has_value());
  CloseHandle(reader);
  EXPECT_THAT(test::log_texts(),
              Contains("update: not installing 1.3.0 before settings.txt records that 1.2.9 did not start"));
  EXPECT_EQ(w.hub.unrecorded_failure.copy(), "1.2.9");
  EXPECT_TRUE(plan_install(w.hub, w.program, "launch", {}).has_value());
  EXPECT_EQ(settings_get("update_failed"), "1.2.9");
  EXPECT_EQ(w.hub.unrecorded_failure.copy(), std::nullopt);

  // The staged file changed after staging, or names another version: no install, one line, and
  // the file goes, to be downloaded again at the next check. A missing one says nothing.
  const auto expect_dropped = [&](const std::string& check) {
    EXPECT_FALSE(plan_install(w.hub, w.program, "launch", {}).has_value()) << check;
    EXPECT_EQ(test::log_texts().back(), "update: the staged 1.3.0 fails its check (" + check +
                                            "), removed; it is downloaded again at the next check");
    EXPECT_FALSE(std::filesystem::exists(w.staged)) << check;
  };
  std::string flipped = w.fresh;
  flipped[flipped.size() / 2] ^= 1;
  test::write_all(w.staged, flipped);
  expect_dropped("sha256");
  test::write_all(w.staged, w.fresh + "x");
  expect_dropped("size");
  std::filesystem::copy_file(test::update_fixture("v131"), w.staged);
  store_feed("");
  expect_dropped("version");
  const auto lines = test::log_texts().size();
  EXPECT_FALSE(plan_install(w.hub, w.program, "launch", {}).has_value());
  EXPECT_EQ(test::log_texts().size(), lines);

  // The feed changed on disk: refused with its line.
  std::string changed = test::read_all(feed);
  changed[changed.find("payload") + 12] ^= 1;
  test::write_all(feed, changed);
  EXPECT_FALSE(plan_install(w.hub, w.program, "launch", {}).has_value());
  EXPECT_THAT(test::log_texts(), Contains("update: cached feed no longer verifies, not installing"));
}

// A whole update as a run makes it: the check on the system's update world, whose curl is
// the prefix's stand-in serving a signed feed and the new program file, then the install and
// the hand-over to each stand-in version. The ones that fail leave the previous bytes.
TEST(InstallUnderWine, AReleaseFromTheFeedIsDownloadedInstalledAndHandedOverOrRolledBack) {
  struct Case {
    const char* fixture;
    bool takes_over;
  };
  const Case cases[] = {{"signal", true}, {"exit77", true}, {"exit1", false}, {"hang", false}, {"never starts", false}};
  const std::string exe_url = "https://updates.korvel.invalid/releases/korvel-1.3.0.exe";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const bool never = std::string_view(c.fixture) == "never starts";
    WineInstall w(never ? "signal" : c.fixture);
    if (never) make_unstartable(w);
    std::filesystem::remove(w.staged);
    test::FakeCurl curl;
    curl.answer("v1.json", test::feed_offering(w.fresh, exe_url));
    curl.answer("korvel-1.3.0.exe", w.fresh);

    EXPECT_TRUE(run_update_check(w.hub, system_update_env(), true));
    EXPECT_EQ(curl.calls(), (std::vector{curl_args(update_feed_url(), 65536, 15, std::nullopt),
                                         curl_args(exe_url, w.fresh.size(), 600, updates_dir() / "1.3.0.part")}));
    EXPECT_EQ(test::read_all(w.staged), w.fresh);
    EXPECT_FALSE(std::filesystem::exists(updates_dir() / "1.3.0.part"));
    EXPECT_EQ(w.hub.update_status.copy().state, UpdateState::Ready);
    EXPECT_EQ(w.hub.staged_update.copy(), "1.3.0");

    auto plan = plan_install(w.hub, w.program, "menu", {});
    ASSERT_TRUE(plan.has_value());
    plan->handover_wait = hang_wait(c.fixture);
    WinHandover handover(w.mutex);
    EXPECT_TRUE(install_planned(w.hub, *plan, system_fs(), handover));
    EXPECT_EQ(w.mutex, nullptr);
    const auto log = test::log_texts();
    EXPECT_THAT(log, IsSupersetOf(std::vector<std::string>{test::CHECK_LINE, "update: 1.3.0 available",
                                   "update: 1.3.0 downloaded, staged", "update: installing 1.3.0 (menu)"}));
    EXPECT_FALSE(w.has(".new"));
    EXPECT_FALSE(w.has(".bad"));
    if (c.takes_over) {
      EXPECT_EQ(w.bytes(), w.fresh);
      EXPECT_EQ(w.bytes(".old"), w.previous);
      EXPECT_EQ(settings_get("update_pending"), "1.3.0|" + RUNNING + "|0");
      EXPECT_THAT(log, Contains("update: " + RUNNING + " -> 1.3.0 ok"));
    } else {
      EXPECT_EQ(w.bytes(), w.previous);
      EXPECT_FALSE(w.has(".old"));
      EXPECT_EQ(settings_get("update_failed"), "1.3.0");
      EXPECT_EQ(settings_get("update_pending"), std::nullopt);
      EXPECT_THAT(w.runs("record --update-failed=1.3.0"), Contains("record --update-failed=1.3.0"));
    }
  }
}

// An older curl writes an answer of unknown length whatever --max-filesize says: without a
// bound of the program's own, the part file grew for all of curl's 600 s (this answer ends after
// 256 MB, so that a missing bound fails on the size check instead).
TEST(InstallUnderWine, ADownloadWithoutEndIsEndedAtItsAnnouncedSize) {
  WineInstall w("signal");
  std::filesystem::remove(w.staged);
  const std::string exe_url = "https://updates.korvel.invalid/releases/korvel-1.3.0.exe";
  test::FakeCurl curl;
  curl.answer("v1.json", test::feed_offering(w.fresh, exe_url));
  curl.answer_endless("korvel-1.3.0.exe", w.fresh, 256 << 20);
  EXPECT_TRUE(run_update_check(w.hub, system_update_env(), true));
  EXPECT_EQ(test::log_texts().back(),
            "update: download refused (download: its output file grew past " + std::to_string(w.fresh.size()) +
                " bytes, so it was ended)");
  EXPECT_FALSE(std::filesystem::exists(updates_dir() / "1.3.0.part"));
  EXPECT_FALSE(std::filesystem::exists(w.staged));
  EXPECT_EQ(w.hub.update_status.copy().state, UpdateState::Failed);
}

}  // namespace
}  // namespace korvel
