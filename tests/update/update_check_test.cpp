#include "update/update_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/settings.h"
#include "core/version.h"
#include "core/workers.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/curl.h"
#include "update/feed.h"
#include "update/file_checks.h"
#include "update/trust.h"
#include "update/update_paths.h"
#include "update/update_feeds.h"
#include "update/update_hub.h"
#include "update/update_status.h"

namespace korvel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test_keys::TestKey;

constexpr std::int64_t S = FILETIME_SECOND;
constexpr std::int64_t T0 = 133500000000000000;  // 2024-01-19

using test::NEW_EXE;
using test::release_payload;
using test::RUNNING;

const std::string EXE_URL = "https://127.0.0.1/korvel-1.3.0.exe";

std::string windows_entry(const std::string& bytes, const std::string& platform = "windows-x64") {
  return test::platform_entry(bytes, EXE_URL, platform);
}

std::string feed_offering(const std::string& bytes = NEW_EXE) { return test::feed_offering(bytes, EXE_URL); }

// A scripted world: the clock, curl's answers (the feed on standard output, a download written
// to the -o file), and the program's own file outside the temporary folder.
class FakeEnv final : public UpdateEnv {
 public:
  std::atomic<std::int64_t> now{T0};  // also moved while the worker runs on its own thread
  std::atomic<int> clock_reads{0};
  std::function<ProcessResult()> feed_answer;
  std::function<ProcessResult(const std::filesystem::path& out)> download_answer;
  std::optional<std::filesystem::path> exe = std::filesystem::current_path() / "korvel.exe";
  bool version_ok = true;
  std::vector<std::vector<std::string>> calls;

  std::int64_t wall_now() override {
    ++clock_reads;
    return now;
  }
  ProcessResult run(const ProcessCommand& command, std::chrono::milliseconds) override {
    calls.push_back(command.args);
    const auto o = std::find(command.args.begin(), command.args.end(), "-o");
    if (o == command.args.end()) return feed_answer();
    return download_answer(text_path(*(o + 1)));
  }
  std::string_view feed_url() override { return "https://127.0.0.1/updates/v1.json"; }
  std::optional<std::filesystem::path> own_exe() override { return exe; }
  bool exe_version_ok(const std::filesystem::path&, std::string_view) override { return version_ok; }

  bool downloaded() const {
    return std::any_of(calls.begin(), calls.end(), [](const auto& a) { return std::find(a.begin(), a.end(), "-o") != a.end(); });
  }
};

ProcessResult answer(std::string out, std::uint32_t code = 0, std::string err = {}) {
  ProcessResult r;
  r.status = ProcessStatus::Exited;
  r.exit_code = code;
  r.out = std::move(out);
  r.err = std::move(err);
  return r;
}

ProcessResult writes(const std::filesystem::path& out, const std::string& bytes) {
  test::write_all(out, bytes);
  return answer("");
}

struct UpdateCheck : ::testing::Test {
  test::ScopedDataDir dir;
  FakeEnv env;
  std::filesystem::path update_dir = dir.base() / "Korvel" / "update";

  // The update state of a new run; each case of a table starts a new one.
  std::unique_ptr<UpdateHub> hub;

  void SetUp() override {
    hub = std::make_unique<UpdateHub>();
    env.feed_answer = [] { return answer(feed_offering()); };
    env.download_answer = [](const std::filesystem::path& out) { return writes(out, NEW_EXE); };
  }
  UpdateShared status() const { return hub->update_status.copy(); }
};

TEST_F(UpdateCheck, StagesAnOfferedReleaseAndKeepsTheFeed) {
  EXPECT_TRUE(run_update_check(*hub, env, false));
  ASSERT_EQ(env.calls.size(), 2u);
  EXPECT_EQ(env.calls[0], curl_args("https://127.0.0.1/updates/v1.json", 65536, 15, std::nullopt));
  EXPECT_EQ(env.calls[1], curl_args("https://127.0.0.1/korvel-1.3.0.exe", NEW_EXE.size(), 600, updates_dir() / "1.3.0.part"));
  EXPECT_EQ(test::read_all(update_dir / "1.3.0.exe"), NEW_EXE);
  EXPECT_FALSE(std::filesystem::exists(update_dir / "1.3.0.part"));
  EXPECT_EQ(test::read_all(update_dir / "feed.json"), feed_offering());
  EXPECT_EQ(hub->staged_update.copy(), "1.3.0");
  const UpdateShared s = status();
  EXPECT_EQ(s.state, UpdateState::Ready);
  EXPECT_EQ(s.version, "1.3.0");
  ASSERT_TRUE(s.release.has_value());
  EXPECT_EQ(s.release->page, "https://127.0.0.1/korvel-1.3.0.exe");  // no page: the download again
  EXPECT_EQ(s.release->notes.at("en"), "Better snow");
  EXPECT_THAT(test::log_texts(), ElementsAre("update: check (" + RUNNING + ", windows-x64)", "update: 1.3.0 available",
                                             "update: 1.3.0 downloaded, staged"));
}

TEST_F(UpdateCheck, ReusesAStagedFileThatStillPasses) {
  test::write_all(update_dir / "1.3.0.exe", NEW_EXE);
  EXPECT_TRUE(run_update_check(*hub, env, false));
  EXPECT_FALSE(env.downloaded());
  EXPECT_EQ(hub->staged_update.copy(), "1.3.0");
  EXPECT_EQ(status().state, UpdateState::Ready);
  EXPECT_THAT(test::log_texts(), Contains("update: 1.3.0 downloaded, staged"));

  // Without an answer an automatic check keeps Ready; one the user asked for shows Failed.
  env.feed_answer = [] { return answer("", 6, "curl: (6) Could not resolve host"); };
  EXPECT_FALSE(run_update_check(*hub, env, false));
  EXPECT_EQ(status().state, UpdateState::Ready);
  EXPECT_FALSE(run_update_check(*hub, env, true));
  EXPECT_EQ(status().state, UpdateState::Failed);
}

TEST_F(UpdateCheck, RefusedDownloadsLeaveNoPartFileAndAreReportedOnce) {
  struct Case {
    std::function<ProcessResult(const std::filesystem::path&)> download;
    bool version_ok;
    const char* reason;
  };
  const Case cases[] = {
      {[](const auto& out) { return writes(out, "MZ the wrong bytes......"); }, true, "sha256"},
      {[](const auto& out) { return writes(out, NEW_EXE + "x"); }, true, "size"},
      {[](const auto&) { return answer(""); }, true, "unreadable"},
      {[](const auto& out) { return writes(out, NEW_EXE); }, false, "version"},
      {[](const auto& out) {
         writes(out, "partial");
         return answer("", 28, "curl: (28) Operation timed out after 600000 milliseconds\r\n");
       },
       true, "download: curl: (28) Operation timed out after 600000 milliseconds"},
      // A full disk: curl stops writing half-way.
      {[](const auto& out) {
         writes(out, "MZ the n");
         return answer("", 23, "curl: (23) Failure writing output to destination\n");
       },
       true, "download: curl: (23) Failure writing output to destination"},
      {[](const auto&) {
         ProcessResult r;
         r.status = ProcessStatus::NotStarted;
         r.error = "The system cannot find the file specified.";
         return r;
       },
       true, "download: The system cannot find the file specified."},
  };
  const std::size_t reports_before = reported_texts(*hub).size();
  for (const Case& c : cases) {
    env.download_answer = c.download;
    env.version_ok = c.version_ok;
    UpdateSchedule schedule{T0, 0};
    update_worker_pass(*hub, schedule, env, false);
    EXPECT_EQ(test::log_texts().back(), std::string("update: download refused (") + c.reason + ")");
    EXPECT_FALSE(std::filesystem::exists(update_dir / "1.3.0.part")) << c.reason;
    EXPECT_FALSE(std::filesystem::exists(update_dir / "1.3.0.exe")) << c.reason;
    EXPECT_EQ(status().state, UpdateState::Failed) << c.reason;
    EXPECT_EQ(schedule.next_check, T0 + 86400 * S) << c.reason;  // still a verified feed
  }
  EXPECT_EQ(hub->staged_update.copy(), std::nullopt);
  const auto reports = reported_texts(*hub);
  ASSERT_LE(reports.size(), reports_before + 1);
  if (reports.size() == reports_before + 1) {
    EXPECT_EQ(reports.back(), "update: download refused (sha256)");
  }
}

TEST_F(UpdateCheck, AStagedFileThatCannotBeReplacedRefusesTheDownload) {
  // Something in the staged file's place that the download cannot be renamed over.
  std::filesystem::create_directories(update_dir / "1.3.0.exe" / "in the way");
  UpdateSchedule schedule{T0, 0};
  update_worker_pass(*hub, schedule, env, false);
  EXPECT_TRUE(env.downloaded());
  EXPECT_THAT(test::log_texts().back(), ::testing::StartsWith("update: download refused (rename: "));
  EXPECT_EQ(status().state, UpdateState::Failed);
  EXPECT_EQ(hub->staged_update.copy(), std::nullopt);
  EXPECT_EQ(schedule.next_check, T0 + 86400 * S);

  // Once the way is clear, the next check stages it.
  std::filesystem::remove_all(update_dir / "1.3.0.exe");
  EXPECT_TRUE(run_update_check(*hub, env, false));
  EXPECT_EQ(test::read_all(update_dir / "1.3.0.exe"), NEW_EXE);
  EXPECT_EQ(hub->staged_update.copy(), "1.3.0");
}

TEST_F(UpdateCheck, AnnouncesOnlyWhereTheReleaseMayNotBeInstalled) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"min_from", [&] {
         env.feed_answer = [] {
           return answer(test_keys::signed_feed(
               R"({"schema":1,"release":{"version":"1.3.0","min_from":"1.2.5","platforms":)" + windows_entry(NEW_EXE) + "}}",
               {TestKey::R1}));
         };
       }},
      {"in temp", [&] { env.exe = dir.base() / "korvel.exe"; }},
      {"cut path", [&] { env.exe.reset(); }},
      {"updates 0", [&] { settings_set("updates", "0"); }},
      // A value the settings window never writes may mean no, as an unread one may.
      {"updates off", [&] { settings_set("updates", "off"); }},
      {"updates 2", [&] { settings_set("updates", "2"); }},
      // Its line is not UTF-8 text: it may say 0.
      {"updates unread", [&] { test::write_all(settings_path(), "updates=0\xff\n"); }},
      {"install failed", [&] { hub->install_failed = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    settings_set("updates", "1");
    c.arrange();
    env.calls.clear();
    EXPECT_TRUE(run_update_check(*hub, env, true));
    EXPECT_FALSE(env.downloaded());
    EXPECT_EQ(status().state, UpdateState::Available);
    EXPECT_EQ(status().version, "1.3.0");
    EXPECT_EQ(test::log_texts().back(), "update: 1.3.0 available");
    env.exe = std::filesystem::current_path() / "korvel.exe";
  }
}

TEST_F(UpdateCheck, AReleaseNeedingAtMostTheRunningVersionIsStaged) {
  for (const std::string& min_from : {std::string(PROGRAM_VERSION), std::string("0.9.0")}) {
    SCOPED_TRACE(min_from);
    SetUp();
    env.feed_answer = [&] {
      return answer(test_keys::signed_feed(R"({"schema":1,"release":{"version":"1.3.0","min_from":")" + min_from +
                                               R"(","platforms":)" + windows_entry(NEW_EXE) + "}}",
                                           {TestKey::R1}));
    };
    EXPECT_TRUE(run_update_check(*hub, env, false));
    EXPECT_EQ(hub->staged_update.copy(), "1.3.0");
    EXPECT_EQ(status().state, UpdateState::Ready);
  }
}

TEST_F(UpdateCheck, NothingToOfferIsUpToDateOrSkipped) {
  env.feed_answer = [] {
    return answer(test_keys::signed_feed(release_payload("1.3.0", windows_entry(NEW_EXE, "linux-x64")),
                                         {TestKey::R1}));
  };
  EXPECT_TRUE(run_update_check(*hub, env, false));
  EXPECT_EQ(test::log_texts().back(), "update: up to date (" + RUNNING + ")");
  EXPECT_EQ(status().state, UpdateState::UpToDate);

  settings_set("update_failed", "1.3.0");
  env.feed_answer = [] { return answer(feed_offering()); };
  EXPECT_TRUE(run_update_check(*hub, env, false));
  EXPECT_EQ(test::log_texts().back(), "update: skipping 1.3.0 (it did not start here before)");
  EXPECT_FALSE(env.downloaded());

  // A release whose download is offered over plain http is refused, and not as up to date.
  settings_set("update_failed", "");
  env.feed_answer = [] {
    return answer(test_keys::signed_feed(release_payload("1.3.0", test::platform_entry(NEW_EXE, "http://127.0.0.1/k.exe")),
                                         {TestKey::R1}));
  };
  EXPECT_TRUE(run_update_check(*hub, env, false));
  EXPECT_EQ(test::log_texts().back(), "update: 1.3.0 refused (its download address is not https)");
  EXPECT_EQ(status().state, UpdateState::UpToDate);
  EXPECT_FALSE(env.downloaded());
}

// The installer goes by the stored feed alone (it trusts nothing the worker decided), so a
// staged version may be offered for a restart only while the feed last stored offers it.
// What the installer would find to install, as it looks for it.
std::optional<std::string> installable_by_stored_feed(const std::filesystem::path& update_dir) {
  const auto feed = verify_feed(test::read_all(update_dir / "feed.json"), stored_trust_anchors().value());
  if (!feed || !offered_entry(feed->release, update_context("2024-01-19"))) return std::nullopt;
  return feed->release->version;
}

TEST_F(UpdateCheck, AStagedVersionStaysReadyOnlyWhileTheStoredFeedStillOffersIt) {
  const std::string newer = "MZ the new version 1.4.0";
  const std::string newer_url = "https://127.0.0.1/korvel-1.4.0.exe";
  const auto offering_140 = [&](const std::string& platforms) {
    return answer(test_keys::signed_feed(release_payload("1.4.0", platforms), {TestKey::R1}));
  };
  struct Case {
    const char* name;
    std::function<ProcessResult()> feed;
    bool manual;
    UpdateState state;
  };
  const Case cases[] = {
      // The feed is not replaced: the staged version still installs.
      {"no answer", [] { return answer("", 6, "curl: (6) Could not resolve host"); }, false, UpdateState::Ready},
      {"the same release again", [] { return answer(feed_offering()); }, false, UpdateState::Ready},
      // A newer release replaces the stored feed, and its download is refused.
      {"a newer release refused", [&] { return offering_140(test::platform_entry(newer + " but cut", newer_url)); }, false,
       UpdateState::Failed},
      // The stored feed offers nothing any more.
      {"a newer release for another platform", [&] { return offering_140(test::platform_entry(newer, newer_url, "linux-x64")); },
       false, UpdateState::UpToDate},
      {"no release", [] { return answer(test_keys::signed_feed(R"({"schema":1})", {TestKey::R1})); }, false,
       UpdateState::UpToDate},
      {"no release, asked for", [] { return answer(test_keys::signed_feed(R"({"schema":1})", {TestKey::R1})); }, true,
       UpdateState::UpToDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::filesystem::remove_all(update_dir);
    ASSERT_TRUE(run_update_check(*hub, env, false));
    ASSERT_EQ(status().state, UpdateState::Ready);
    env.feed_answer = c.feed;
    env.download_answer = [&](const std::filesystem::path& out) { return writes(out, newer); };
    run_update_check(*hub, env, c.manual);
    EXPECT_EQ(status().state, c.state);
    EXPECT_EQ(hub->staged_update.copy(), "1.3.0");  // never cleared during the run
    EXPECT_TRUE(std::filesystem::exists(update_dir / "1.3.0.exe"));
    // Ready exactly when the installer would put the staged version in place.
    EXPECT_EQ(status().state == UpdateState::Ready, installable_by_stored_feed(update_dir) == hub->staged_update.copy());
  }
}

TEST_F(UpdateCheck, RefusedFeedsAreLoggedAndOnlyBadSignaturesReported) {
  const std::size_t before = reported_texts(*hub).size();
  env.feed_answer = [] { return answer("{not json"); };
  EXPECT_FALSE(run_update_check(*hub, env, false));
  EXPECT_EQ(test::log_texts().back(), "update: feed refused (malformed)");
  EXPECT_EQ(reported_texts(*hub).size(), before);
  EXPECT_FALSE(hub->refusal_reported);

  env.feed_answer = [] { return answer(test_keys::signed_feed(release_payload("1.3.0", "{}"), {TestKey::F})); };
  EXPECT_FALSE(run_update_check(*hub, env, true));
  EXPECT_EQ(test::log_texts().back(), "update: feed refused (signature)");
  EXPECT_TRUE(hub->refusal_reported);
  EXPECT_EQ(status().state, UpdateState::Failed);
  EXPECT_FALSE(std::filesystem::exists(update_dir / "feed.json"));
}

TEST_F(UpdateCheck, AFeedLargerThanTheLimitIsNoAnswerAndSaysSo) {
  ProcessResult ended;
  ended.status = ProcessStatus::OutputTooLong;
  ended.out = std::string(65537, ' ');
  const ProcessResult answers[] = {
      answer(std::string(65537, ' ')),                              // more than curl was to take
      answer("", 63, "curl: (63) Maximum file size exceeded"),      // curl knew the size up front
      ended,                                                        // the run's own bound
  };
  for (const ProcessResult& a : answers) {
    SetUp();
    std::filesystem::remove(dir.base() / "Korvel" / "korvel.log");
    env.feed_answer = [&] { return a; };
    UpdateSchedule schedule{T0, 0};
    update_worker_pass(*hub, schedule, env, false);
    EXPECT_THAT(test::log_texts(), ElementsAre("update: check (" + RUNNING + ", windows-x64)",
                                               "update: feed larger than 65536 bytes, not read",
                                               "update: no answer, next in 1 h"));
  }
  // Any other failure is no answer alone.
  std::filesystem::remove(dir.base() / "Korvel" / "korvel.log");
  env.feed_answer = [] { return answer("", 6, "curl: (6) Could not resolve host"); };
  UpdateSchedule schedule{T0, 0};
  update_worker_pass(*hub, schedule, env, false);
  EXPECT_THAT(test::log_texts(), ElementsAre("update: check (" + RUNNING + ", windows-x64)", "update: no answer, next in 1 h"));
}

TEST_F(UpdateCheck, StoresNewRevocationsSorted) {
  const std::string ids = "00000000000000aa,00000000000000bb";
  const auto by = test_keys::base64(test_keys::sign(TestKey::R2, "korvel-update-revoke-v1\n" + ids));
  const std::string payload = R"({"schema":1,"revoked":{"ids":["00000000000000bb","00000000000000aa"],"by":")" + by + R"("}})";
  env.feed_answer = [&] { return answer(test_keys::signed_feed(payload, {TestKey::R1})); };
  settings_set("revoked_keys", "00000000000000cc");
  EXPECT_TRUE(run_update_check(*hub, env, false));
  EXPECT_EQ(settings_get("revoked_keys"), "00000000000000aa,00000000000000bb,00000000000000cc");
  EXPECT_THAT(test::log_texts(), Contains("update: key revoked (00000000000000aa,00000000000000bb)"));
}

// While another program holds settings.txt its "updates = 0" and its revocations are unknown:
// an automatic check waits for the file, and a check asked for trusts no feed meanwhile.
TEST_F(UpdateCheck, WhileSettingsTxtCannotBeReadNoFeedIsTrusted) {
  // A folder in place of the file: it exists, but cannot be read as a file.
  std::filesystem::create_directories(settings_path() / "inside");
  UpdateSchedule schedule{T0, 0};
  update_worker_pass(*hub, schedule, env, false);
  EXPECT_THAT(env.calls, IsEmpty());
  EXPECT_EQ(schedule.next_check, T0);  // still due

  update_worker_pass(*hub, schedule, env, true);
  EXPECT_FALSE(env.downloaded());
  EXPECT_EQ(status().state, UpdateState::Failed);
  EXPECT_THAT(test::log_texts(), Contains("update: settings.txt cannot be read, feed not checked"));
  EXPECT_FALSE(std::filesystem::exists(update_dir / "feed.json"));

  // Readable again, the next automatic check runs.
  std::filesystem::remove_all(settings_path());
  env.now = schedule.next_check;
  update_worker_pass(*hub, schedule, env, false);
  EXPECT_EQ(hub->staged_update.copy(), "1.3.0");
}

TEST_F(UpdateCheck, ScheduleBacksOffAndSkipsAutomaticChecksWhileUpdatesAreOff) {
  env.feed_answer = [] { return answer("", 7, "curl: (7) Failed to connect"); };
  UpdateSchedule schedule = first_schedule(T0);
  update_worker_pass(*hub, schedule, env, false);
  EXPECT_TRUE(env.calls.empty());  // not before 30 s
  for (int i = 0; i < 6; ++i) {
    env.now = schedule.next_check;
    update_worker_pass(*hub, schedule, env, false);
  }
  std::vector<std::string> delays;
  for (const auto& line : test::log_texts()) {
    if (line.starts_with("update: no answer")) delays.push_back(line);
  }
  EXPECT_THAT(delays, ElementsAre("update: no answer, next in 1 h", "update: no answer, next in 2 h", "update: no answer, next in 4 h",
                                  "update: no answer, next in 8 h", "update: no answer, next in 24 h",
                                  "update: no answer, next in 24 h"));

  settings_set("updates", "0");
  env.calls.clear();
  env.now = schedule.next_check + 3600 * S;
  update_worker_pass(*hub, schedule, env, false);
  EXPECT_THAT(env.calls, IsEmpty());
  env.feed_answer = [] { return answer(feed_offering()); };
  update_worker_pass(*hub, schedule, env, true);  // asked for in the settings window: runs
  EXPECT_EQ(status().state, UpdateState::Available);
  EXPECT_FALSE(env.downloaded());
  EXPECT_EQ(schedule.failures, 0u);
}

// The feeds a worker on its own thread asks for, each left without an answer.
struct FeedsAsked {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;

  explicit FeedsAsked(FakeEnv& env) {
    env.feed_answer = [this] {
      {
        std::lock_guard lock(mutex);
        ++count;
      }
      cv.notify_all();
      return answer("", 7, "curl: (7) Failed to connect");
    };
  }
  // True once n feeds were asked for within the bound.
  bool reach(int n, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, bound, [&] { return count >= n; });
  }
};

// The worker looks at the clock and the updates setting about once a second: automatic checks
// turned on again, or a clock set back, act within seconds. The bounds are far above that and
// far below the minute a coarser wait would take.
TEST_F(UpdateCheck, TheWorkerActsWithinSecondsOnTheSettingAndTheClock) {
  FeedsAsked feeds(env);
  settings_set("updates", "0");
  Workers workers;
  ASSERT_EQ(workers.start("update", [&](const StopToken& stop) { run_update_worker(*hub, env, stop); }), std::nullopt);
  // Its first check is set 30 s after the time it read first.
  while (env.clock_reads == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  env.now = T0 + 31 * S;  // the first check is due, but automatic checks are off
  EXPECT_FALSE(feeds.reach(1, std::chrono::seconds(2)));
  settings_set("updates", "1");
  EXPECT_TRUE(feeds.reach(1, std::chrono::seconds(15)));
  // The failure puts the next check an hour ahead of the clock it reads after the answer; only
  // then does the clock go back two days (set earlier, the hour would count from there).
  for (int i = 0; i < 1500 && !test::logged("update: no answer, next in 1 h"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(test::logged("update: no answer, next in 1 h"));
  env.now = T0 + 31 * S - 2 * 86400 * S;
  EXPECT_TRUE(feeds.reach(2, std::chrono::seconds(15)));
  EXPECT_TRUE(workers.stop_and_join(std::chrono::seconds(20)));
}

TEST(CheckRequest, ARequestWakesTheWaitAtOnce) {
  CheckRequest request;
  const auto start = std::chrono::steady_clock::now();
  std::thread poster([&request] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    request.post();
  });
  EXPECT_TRUE(request.wait_until(start + std::chrono::seconds(30)));
  poster.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Taken: the next wait has nothing to take.
  EXPECT_FALSE(request.wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
}

// The worker on its own thread: idle until its first check is due in 30 s, a request starts a
// check at once, and a stop ends the sleep at once. The bounds only keep a broken build from
// hanging the test.
TEST_F(UpdateCheck, TheWorkerWakesForARequestAndForTheStop) {
  FeedsAsked feeds(env);
  Workers workers;
  ASSERT_EQ(workers.start("update", [&](const StopToken& stop) { run_update_worker(*hub, env, stop); }), std::nullopt);
  EXPECT_FALSE(feeds.reach(1, std::chrono::milliseconds(200)));
  hub->check_request.post();
  EXPECT_TRUE(feeds.reach(1, std::chrono::seconds(20)));
  EXPECT_TRUE(workers.stop_and_join(std::chrono::seconds(20)));
  EXPECT_EQ(feeds.count, 1);
  EXPECT_EQ(status().state, UpdateState::Failed);  // asked for: the missing answer shows
}

// A stop while curl runs ends the run instead of waiting out its limit, and what the ended run
// gave is not taken for a missing answer.
TEST_F(UpdateCheck, TheStopEndsARunningCurl) {
  struct StoppableEnv final : UpdateEnv {
    FakeEnv& inner;
    std::mutex mutex;
    std::condition_variable cv;
    bool running = false;
    bool stopped = false;
    explicit StoppableEnv(FakeEnv& e) : inner(e) {}
    std::int64_t wall_now() override { return inner.wall_now(); }
    ProcessResult run(const ProcessCommand&, std::chrono::milliseconds) override {
      std::unique_lock lock(mutex);
      running = true;
      cv.notify_all();
      cv.wait_for(lock, std::chrono::seconds(60), [&] { return stopped; });
      ProcessResult r;
      r.status = ProcessStatus::Cancelled;
      return r;
    }
    std::string_view feed_url() override { return inner.feed_url(); }
    std::optional<std::filesystem::path> own_exe() override { return inner.own_exe(); }
    bool exe_version_ok(const std::filesystem::path& f, std::string_view v) override { return inner.exe_version_ok(f, v); }
    void stop_runs() override {
      std::lock_guard lock(mutex);
      stopped = true;
      cv.notify_all();
    }
    bool stopping() override {
      std::lock_guard lock(mutex);
      return stopped;
    }
  } stoppable(env);

  Workers workers;
  ASSERT_EQ(workers.start("update", [&](const StopToken& stop) { run_update_worker(*hub, stoppable, stop); }), std::nullopt);
  hub->check_request.post();
  {
    std::unique_lock lock(stoppable.mutex);
    ASSERT_TRUE(stoppable.cv.wait_for(lock, std::chrono::seconds(20), [&] { return stoppable.running; }));
  }
  EXPECT_TRUE(workers.stop_and_join(std::chrono::seconds(20)));
  EXPECT_THAT(test::log_texts(), ElementsAre("update: check (" + RUNNING + ", windows-x64)"));
  EXPECT_EQ(status().state, UpdateState::Checking);  // nothing learnt, nothing shown
}

// A warning goes to the crash reports once a run, however often it comes again.
TEST(ReportOnce, EachTextIsSentOnceARun) {
  UpdateHub hub;
  report_once(hub, "update: 1.3.0 did not start, back to 1.2.0");
  report_once(hub, "update: download refused (sha256)");
  report_once(hub, "update: 1.3.0 did not start, back to 1.2.0");
  EXPECT_EQ(reported_texts(hub), (std::vector<std::string>{"update: 1.3.0 did not start, back to 1.2.0",
                                                           "update: download refused (sha256)"}));
}

}  // namespace
}  // namespace korvel
