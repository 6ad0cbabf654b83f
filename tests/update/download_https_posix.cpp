// The update check through the real curl against a loopback HTTPS server that serves a signed
// feed and the new program file, whole, cut short, too long, wrong, slow or redirected.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "core/os.h"
#include "core/process.h"
#include "support/https_server_posix.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/curl.h"
#include "update/update_check.h"
#include "update/update_feeds.h"
#include "update/update_hub.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::HttpsAnswer;
using test::NEW_EXE;

// The real curl and clock; the feed at the loopback server. The version resource is read on
// Windows only, so its check passes here.
class LoopbackEnv final : public UpdateEnv {
 public:
  // feed_url() hands out a view of this string, so it must not change while a check is running.
  std::string feed_address;
  std::vector<ProcessCommand> calls;  // as the check asked for them
  std::string time_limit;             // when set, curl runs with this -m instead (a slow answer)

  std::int64_t wall_now() override { return os::system_time_filetime(); }
  // The command is recorded before it is altered, so calls holds the program's own arguments even
  // when time_limit replaces what curl gets.
  ProcessResult run(const ProcessCommand& command, std::chrono::milliseconds limit) override {
    calls.push_back(command);
    ProcessCommand sent = command;
    const auto m = std::find(sent.args.begin(), sent.args.end(), "-m");
    // The value after -m is overwritten, which relies on curl_args putting the seconds right
    // behind it. The feed fetch gets the short limit too, so the feed has to be served quickly.
    if (!time_limit.empty() && m != sent.args.end()) *(m + 1) = time_limit;
    return run_and_capture(sent, limit);
  }
  std::string_view feed_url() override { return feed_address; }
  std::optional<std::filesystem::path> own_exe() override { return std::filesystem::current_path() / "korvel.exe"; }
  bool exe_version_ok(const std::filesystem::path&, std::string_view) override { return true; }
};

class DownloadOverHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    // A server that did not start ends the setup here, and gtest then skips the test body.
    ASSERT_TRUE(server_.ok()) << server_.failure();
    // curl takes its trusted certificates from this variable, which is how it comes to accept the
    // loopback server.
    os::set_env_var("CURL_CA_BUNDLE", server_.certificates().ca_file);
    hub_ = std::make_unique<UpdateHub>();
    env_.feed_address = url("/updates/v1.json");
    // Only the feed is served by default. A test that wants the program file to arrive has to
    // serve it too, or the handler answers 404.
    serve("/updates/v1.json", {200, test::feed_offering(NEW_EXE, url("/korvel-1.3.0.exe"))});
  }
  // The environment belongs to the whole process and would otherwise carry this server's
  // certificate file into later tests.
  void TearDown() override { os::set_env_var("CURL_CA_BUNDLE", ""); }

  std::string url(const std::string& path) const { return "https://" + server_.host() + path; }
  // Replaces any earlier answer for the path. The handler of server_ takes the same lock, so a
  // table can swap answers while the server runs.
  void serve(const std::string& path, HttpsAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.path);
    return out;
  }
  std::filesystem::path staged() const { return updates_dir() / "1.3.0.exe"; }
  std::filesystem::path part() const { return updates_dir() / "1.3.0.part"; }

  test::ScopedDataDir dir_;
  std::unique_ptr<UpdateHub> hub_;  // the update state of a new run; each case of a table starts one
  LoopbackEnv env_;
  std::mutex mutex_;
  std::map<std::string, HttpsAnswer> answers_;
  // Declared last, so it is destroyed first: the handler uses mutex_ and answers_, which must
  // outlive it. The answer is returned as a copy made under the lock.
  test::HttpsServer server_{[this](const test::RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    const auto it = answers_.find(r.path);
    return it == answers_.end() ? HttpsAnswer{404, "not here", "text/plain"} : it->second;
  }};
};

TEST_F(DownloadOverHttps, StagesTheReleaseWithTheFixedArguments) {
  serve("/korvel-1.3.0.exe", {200, NEW_EXE, "application/octet-stream"});
  EXPECT_TRUE(run_update_check(*hub_, env_, false));
  ASSERT_EQ(env_.calls.size(), 2u);
  EXPECT_EQ(env_.calls[0].program, "/usr/bin/curl");
  EXPECT_EQ(env_.calls[0].args, curl_args(url("/updates/v1.json"), 65536, 15, std::nullopt));
  // The size limit for the download is the size the feed states, here 24 bytes, and not a fixed
  // number as for the feed.
  EXPECT_EQ(env_.calls[1].args, curl_args(url("/korvel-1.3.0.exe"), NEW_EXE.size(), 600, part()));
  ASSERT_TRUE(env_.calls[1].out_file);
  EXPECT_EQ(env_.calls[1].out_file->path, part());
  // The same bound is given a second time to the process runner, because curl cannot refuse a size
  // in advance when the server does not announce one.
  EXPECT_EQ(env_.calls[1].out_file->limit, NEW_EXE.size());
  EXPECT_EQ(env_.calls[0].out_limit, 65536u);
  EXPECT_THAT(paths(), ElementsAre("/updates/v1.json", "/korvel-1.3.0.exe"));
  for (const auto& r : server_.requests()) EXPECT_EQ(r.header("User-Agent"), update_user_agent());
  EXPECT_EQ(test::read_all(staged()), NEW_EXE);
  EXPECT_FALSE(std::filesystem::exists(part()));
  EXPECT_EQ(hub_->staged_update.copy(), "1.3.0");
  EXPECT_EQ(hub_->update_status.copy().state, UpdateState::Ready);
  EXPECT_THAT(test::log_texts(), ElementsAre(test::CHECK_LINE, "update: 1.3.0 available",
                                             "update: 1.3.0 downloaded, staged"));
}

TEST_F(DownloadOverHttps, FollowsAnHttpsRedirect) {
  // The address in the feed names another file than the release. The staged name still comes from
  // the version, so the result is 1.3.0.exe and not latest.exe.
  serve("/updates/v1.json", {200, test::feed_offering(NEW_EXE, url("/latest.exe"))});
  HttpsAnswer moved{302, "", "text/plain"};
  moved.location = url("/korvel-1.3.0.exe");
  serve("/latest.exe", moved);
  serve("/korvel-1.3.0.exe", {200, NEW_EXE, "application/octet-stream"});
  EXPECT_TRUE(run_update_check(*hub_, env_, false));
  EXPECT_THAT(paths(), ElementsAre("/updates/v1.json", "/latest.exe", "/korvel-1.3.0.exe"));
  EXPECT_EQ(test::read_all(staged()), NEW_EXE);
  EXPECT_EQ(test::log_texts().back(), "update: 1.3.0 downloaded, staged");
}

TEST_F(DownloadOverHttps, RefusesWhatCurlOrTheChecksRefuse) {
  HttpsAnswer good{200, NEW_EXE, "application/octet-stream"};
  struct Case {
    const char* name;
    HttpsAnswer answer;
    std::string time_limit;
    std::string reason;  // what the refusal line holds
  };
  HttpsAnswer cut = good;
  // Ten of the 24 bytes are sent, which leaves the 14 that curl's message counts.
  cut.cut_at = 10;
  HttpsAnswer unannounced_long = good;
  unannounced_long.body += "and more";
  // Without an announced length curl cannot turn the answer down before the body arrives.
  unannounced_long.send_length = false;
  HttpsAnswer runs_on = unannounced_long;
  runs_on.extra = 256 << 20;
  HttpsAnswer slow = good;
  // Longer than the one second that this case sets as curl's limit, so the transfer times out.
  slow.delay = 3s;
  HttpsAnswer to_plain_http{302, "", "text/plain"};
  // --proto-redir =https makes curl refuse this step, so the plain address is never fetched.
  to_plain_http.location = "http://" + server_.host() + "/korvel-1.3.0.exe";
  // Each row fails at a different guard. The wrong bytes are 24 long like the real file, so the
  // size check passes and the hash has to catch them. An empty reason accepts either of the two
  // refusals checked below.
  const Case cases[] = {
      {"cut short", cut, "", "(download: curl: (18) transfer closed with 14 bytes remaining to read)"},
      {"announced too long", {200, NEW_EXE + "and more", "application/octet-stream"}, "",
       "(download: curl: (63) Maximum file size exceeded)"},
      // This curl can only tell the size once it has it all: the size check or the run's own
      // bound catches it, whichever comes first.
      {"too long", unannounced_long, "", ""},
      // Without a bound of the program's own, this curl wrote an endless answer for its 600 s;
      // this one ends after 256 MB, so that a missing bound fails on the size check instead.
      {"runs on", runs_on, "", "(download: its output file grew past 24 bytes, so it was ended)"},
      {"wrong bytes", {200, "MZ the old version 1.2.9", "application/octet-stream"}, "", "(sha256)"},
      {"not there", {404, "not here", "text/plain"}, "", "(download: curl: (22) The requested URL returned error: 404)"},
      {"slow", slow, "1", "(download: curl: (28) Operation timed out after"},
      {"redirect to plain http", to_plain_http, "", "(download: curl: (1) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new hub drops the state of the case before. The data directory and the log are shared by
    // all cases, so the checks below look at the last log line only.
    hub_ = std::make_unique<UpdateHub>();
    serve("/korvel-1.3.0.exe", c.answer);
    env_.time_limit = c.time_limit;
    env_.calls.clear();
    EXPECT_TRUE(run_update_check(*hub_, env_, false));  // the feed verified
    ASSERT_EQ(env_.calls.size(), 2u);
    // Holds for the slow case too, as the recorded arguments still say 600 and not the 1 that curl
    // ran with.
    EXPECT_EQ(env_.calls[1].args, curl_args(url("/korvel-1.3.0.exe"), NEW_EXE.size(), 600, part()));
    if (c.reason.empty()) {
      EXPECT_THAT(test::log_texts().back(),
                  ::testing::AnyOf(HasSubstr("update: download refused (size)"),
                                   HasSubstr("update: download refused (download: its output file grew past 24 bytes")));
    } else {
      EXPECT_THAT(test::log_texts().back(), HasSubstr("update: download refused " + c.reason));
    }
    // A refused download leaves neither the partial file nor a staged one, so nothing of it can be
    // installed later.
    EXPECT_FALSE(std::filesystem::exists(part()));
    EXPECT_FALSE(std::filesystem::exists(staged()));
    EXPECT_EQ(hub_->update_status.copy().state, UpdateState::Failed);
    EXPECT_EQ(hub_->staged_update.copy(), std::nullopt);
  }
}

TEST_F(DownloadOverHttps, AFeedCurlCannotFetchWhollyIsNoAnswer) {
  // One byte more than the 65536 that the feed may have.
  const std::string big(65537, ' ');
  HttpsAnswer unannounced_big{200, big};
  // With no length announced the excess shows only while reading. The log has to say the same as
  // for an announced length.
  unannounced_big.send_length = false;
  struct Case {
    const char* name;
    HttpsAnswer answer;
    bool trusted;
    bool too_large;  // the log says so
  };
  const Case cases[] = {
      {"announced too long", {200, big}, true, true},
      {"too long", unannounced_big, true, true},
      {"not there", {404, "not here", "text/plain"}, true, false},
      {"untrusted server", {200, test::feed_offering(NEW_EXE, url("/korvel-1.3.0.exe"))}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hub_ = std::make_unique<UpdateHub>();
    // The untrusted case takes the server's certificate file away from curl. Its feed is a good
    // one, so the failure comes from the connection alone.
    os::set_env_var("CURL_CA_BUNDLE", c.trusted ? server_.certificates().ca_file : "");
    serve("/updates/v1.json", c.answer);
    env_.calls.clear();
    // Each case has its own schedule, so nothing kept in it from the last case reaches this one.
    UpdateSchedule schedule{0, 0};
    // The log still holds the lines of earlier cases. Counting them first lets the test compare
    // just what this pass adds.
    const std::size_t lines = test::log_texts().size();
    update_worker_pass(*hub_, schedule, env_, true);
    // Without a feed there is nothing to download, so curl must not run a second time.
    EXPECT_EQ(env_.calls.size(), 1u);
    const auto log = test::log_texts();
    const std::vector<std::string> got(log.begin() + static_cast<std::ptrdiff_t>(lines), log.end());
    if (c.too_large) {
      EXPECT_THAT(got, ElementsAre(test::CHECK_LINE, "update: feed larger than 65536 bytes, not read",
                                   "update: no answer, next in 1 h"));
    } else {
      EXPECT_THAT(got, ElementsAre(test::CHECK_LINE, "update: no answer, next in 1 h"));
    }
    EXPECT_EQ(hub_->update_status.copy().state, UpdateState::Failed);
    EXPECT_FALSE(std::filesystem::exists(updates_dir() / "feed.json"));
  }
}

}  // namespace
}  // namespace korvel
