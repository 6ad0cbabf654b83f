/*
 * Drives the update step frame by frame on a fake clock and watches what it shows, saves and asks
 * for. The fixture is also the system the step talks to, so balloons land in a list with their
 * times. Tests publish a status, news or a staged version to the hub, run frames every 250 ms, and
 * read back balloons, settings, log lines and the install request. The step does its work once a
 * second, so most expected times are whole seconds. A frame that returns true ends the main loop
 * so that the install can begin.
 */
#include "ui/update_step.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "core/settings.h"
#include "core/version.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/update_paths.h"
#include "update/update_start.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The page and the download link differ, so a test can tell which of the two a balloon carries.
ReleaseSummary release(const std::string& version, const std::string& page = "https://example.org/1.3.0") {
  return {version, "https://example.org/korvel.exe", page, {}};
}

// The id is part of each text, which lets the tests tell items apart by title.
NewsItem news(const std::string& id, std::optional<std::string> link = std::nullopt) {
  NewsItem item;
  item.id = id;
  item.text["en"] = {"Snow news " + id, "Body " + id};
  item.text["fr"] = {"Nouvelles " + id, "Texte " + id};
  item.link = std::move(link);
  return item;
}

// Replaces state, version and release together and leaves the news alone. Without a release
// argument an earlier release is cleared.
void publish(UpdateHub& hub, UpdateState state, const std::string& version,
             std::optional<ReleaseSummary> r = std::nullopt) {
  hub.update_status.change([&](UpdateShared& s) {
    s.state = state;
    s.version = version;
    s.release = std::move(r);
  });
}

void publish_news(UpdateHub& hub, std::optional<NewsItem> item) {
  hub.update_status.change([&](UpdateShared& s) { s.news = std::move(item); });
}

// The update step on a fake clock, with the balloons it shows recorded.
class UpdateStep : public ::testing::Test, public UpdateStepSystem {
 protected:
  // Members are set up in the order they are declared: program_file needs this folder, and now and
  // state need t0, so the order has to stay.
  test::ScopedDataDir data;
  UpdateClock::time_point t0{seconds(1000)};
  UpdateClock::time_point now = t0;
  // The two-minute and ten-minute waits below count on this start time.
  WinUpdateState state = new_update_state(t0);
  std::vector<Notice> shown;
  std::vector<UpdateClock::duration> shown_at;
  // The path alone; no file is there until a test writes one.
  std::filesystem::path program_file = data.base() / "install" / "korvel.exe";
  void show_balloon(UpdateHub&, const Notice& n) override {
    shown.push_back(n);
    shown_at.push_back(now - t0);
  }
  // Points the clean-up of the .old file at the test's own folder.
  std::optional<std::filesystem::path> program() override { return program_file; }
  bool away = false;
  bool full_screen = false;

  // The update state of a new run.
  std::unique_ptr<UpdateHub> hub;

  // A loop test calls this again for an empty hub. The step's own state and the recorded balloons
  // stay as they are.
  void SetUp() override { hub = std::make_unique<UpdateHub>(); }

  // One frame at the given time since the first main-loop frame; true when it ends the loop.
  bool frame_at(UpdateClock::duration since_start) {
    // Times may jump between calls; the step then sees one long gap without frames.
    now = t0 + since_start;
    return update_step(*hub, state, {now, away, full_screen}, *this);
  }
  // Frames every 250 ms up to the time; the time of the first that asked to quit.
  std::optional<UpdateClock::duration> run_until(UpdateClock::duration end, UpdateClock::duration from = {}) {
    // Both ends are included, and the run stops at the first frame that asks to quit, so later
    // frames cannot change the hub.
    for (auto t = from; t <= end; t += milliseconds(250)) {
      if (frame_at(t)) return t;
    }
    return std::nullopt;
  }
  void stage(const std::string& version) {
    // An install needs the staged version as well as the Ready status, so both are set.
    hub->staged_update.replace(version);
    publish(*hub, UpdateState::Ready, version, release(version));
  }
};

TEST_F(UpdateStep, ShowsQueuedNoticesOneASecondInOrder) {
  push_notice(*hub, "first", "", std::nullopt);
  push_notice(*hub, "second", "body", "https://example.org/2");
  push_notice(*hub, "third", "", std::nullopt);
  // Twelve frames from 0 to 2750 ms, of which those at 0, 1000 and 2000 ms each show one notice.
  run_until(milliseconds(2750));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "first");
  EXPECT_EQ(shown[1], (Notice{"second", "body", "https://example.org/2"}));
  EXPECT_EQ(shown[2].text, "third");
  EXPECT_THAT(shown_at, ElementsAre(seconds(0), seconds(1), seconds(2)));
}

TEST_F(UpdateStep, TellsAboutAVersionOnceAcrossItsStates) {
  publish(*hub, UpdateState::Available, "1.3.0", release("1.3.0"));
  run_until(seconds(3));
  publish(*hub, UpdateState::Ready, "1.3.0", release("1.3.0"));
  run_until(seconds(6), seconds(4));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Korvel 1.3.0 is available");
  EXPECT_EQ(shown[0].link, "https://example.org/1.3.0");
  EXPECT_EQ(settings_get("update_told"), "1.3.0");

  publish(*hub, UpdateState::Ready, "1.3.1", release("1.3.1"));
  run_until(seconds(9), seconds(7));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, "Korvel 1.3.1 is ready");
  // A ready version gives no link, although its release has a page.
  EXPECT_EQ(shown[1].link, std::nullopt);
  EXPECT_EQ(settings_get("update_told"), "1.3.1");

  // Told in an earlier run: nothing again.
  state = new_update_state(now);
  // The new state has forgotten what was shown, so it is update_told in the settings that keeps
  // this quiet.
  run_until(seconds(12), seconds(10));
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(UpdateStep, AnAvailableVersionLinksItsPageElseItsDownload) {
  publish(*hub, UpdateState::Available, "1.3.0", release("1.3.0", ""));
  frame_at(seconds(0));
  publish(*hub, UpdateState::Available, "1.3.1");  // no release summary: no link
  // A second after the first frame, when the next step is due.
  frame_at(seconds(1));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].link, "https://example.org/korvel.exe");
  EXPECT_EQ(shown[1].link, std::nullopt);
}

TEST_F(UpdateStep, TellsAboutNewsAfterTwoMinutesOncePerId) {
  publish_news(*hub, news("n1", "https://example.org/n1"));
  // The last frame before the two minutes are over.
  run_until(seconds(119) + milliseconds(750));
  EXPECT_THAT(shown, IsEmpty());
  // An id is not saved before its news is told, or a program closed early would lose the news for
  // good.
  EXPECT_EQ(settings_get("news_told"), std::nullopt);
  run_until(seconds(125), seconds(120));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (Notice{"Snow news n1", "Body n1", "https://example.org/n1"}));
  EXPECT_EQ(shown_at[0], seconds(120));
  EXPECT_EQ(settings_get("news_told"), "n1");
  const auto lines = test::log_texts();
  // The 21 frames from 120 to 125 s must log it once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "news: show n1"), 1);

  // The wait runs from the program's start, not per item, so n2 comes within seconds.
  publish_news(*hub, news("n2"));
  run_until(seconds(130), seconds(126));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, "Snow news n2");
}

TEST_F(UpdateStep, HoldsNoticesWhileAwayOrFullScreenButStillRecordsThem) {
  publish(*hub, UpdateState::Available, "1.3.0", release("1.3.0"));
  push_notice(*hub, "queued at start", "", std::nullopt);
  full_screen = true;
  run_until(seconds(5));
  away = true;
  full_screen = false;
  run_until(seconds(10), seconds(6));
  EXPECT_THAT(shown, IsEmpty());
  // The version is marked as told even while balloons are held back.
  EXPECT_EQ(settings_get("update_told"), "1.3.0");
  away = false;
  // Half a second has room for one notice, and the one queued before the first frame comes out
  // first.
  run_until(seconds(20) + milliseconds(500), seconds(20));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "queued at start");
  EXPECT_EQ(shown_at[0], seconds(20));
}

TEST_F(UpdateStep, InstallsAfterTenMinutesAway) {
  stage("1.3.0");
  // These frames are not away and must not count towards the ten minutes.
  run_until(seconds(9));
  away = true;
  const auto locked_at = seconds(10);
  // Back at 600 s after the lock, just before the step that would install: the wait starts again.
  EXPECT_EQ(run_until(locked_at + seconds(599), locked_at), std::nullopt);
  away = false;
  // A single frame back at 610 s is enough to start the wait again.
  frame_at(locked_at + seconds(600));
  away = true;
  const auto relocked = locked_at + seconds(601);
  EXPECT_EQ(run_until(relocked + seconds(599), relocked), std::nullopt);
  EXPECT_EQ(hub->install_request.copy(), std::nullopt);
  // The second wait runs from 611 s, so the install comes at 1211 s. Counted from the first lock
  // it would have come at 610 s.
  EXPECT_EQ(run_until(relocked + seconds(601), relocked + seconds(600)), relocked + seconds(600));
  EXPECT_EQ(hub->install_request.copy(), "away");
}

TEST_F(UpdateStep, RestartToUpdateInstallsWithinASecondEvenWhileAway) {
  stage("1.3.0");
  away = true;
  frame_at(seconds(0));
  hub->restart_to_update = true;
  // The frame at 0 used up that second's step, so the flag is not looked at until 1 s.
  EXPECT_EQ(run_until(seconds(3), milliseconds(250)), seconds(1));
  EXPECT_EQ(hub->install_request.copy(), "menu");
  // The request is used up once the install is asked for.
  EXPECT_FALSE(hub->restart_to_update.load());
}

// Both triggers are set in each case, the menu request and being away, and neither may lead to an
// install.
TEST_F(UpdateStep, NoInstallWithoutAStagedUpdateOrAfterAFailedOne) {
  struct Case {
    const char* name;
    void (*set)(UpdateHub&);
  };
  const Case cases[] = {
      {"available", [](UpdateHub& h) { publish(h, UpdateState::Available, "1.3.0", release("1.3.0")); }},
      {"install failed",
       [](UpdateHub& h) {
         h.staged_update.replace("1.3.0");
         publish(h, UpdateState::Ready, "1.3.0");
         h.install_failed = true;
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    // The step's state remembers times from the case before, and SetUp does not reset it.
    state = new_update_state(t0);
    c.set(*hub);
    hub->restart_to_update = true;
    away = true;
    // Goes past the 600 s after which being away would install.
    EXPECT_EQ(run_until(seconds(700)), std::nullopt) << c.name;
    EXPECT_EQ(hub->install_request.copy(), std::nullopt) << c.name;
    // A request that cannot be met stays raised instead of being used up.
    EXPECT_TRUE(hub->restart_to_update.load()) << c.name;
  }
}

TEST_F(UpdateStep, AManualCheckWithoutAnswerKeepsTheStagedUpdate) {
  stage("1.3.0");
  // What the worker leaves after a check the user asked for that got no answer.
  publish(*hub, UpdateState::Failed, "");
  // The hub still holds Failed; the snapshot puts the staged version in its place so that the user
  // can still restart into it.
  EXPECT_EQ(update_status_snapshot(*hub).state, UpdateState::Ready);
  EXPECT_EQ(update_status_snapshot(*hub).version, "1.3.0");
  hub->restart_to_update = true;
  EXPECT_EQ(run_until(seconds(1)), seconds(0));
  EXPECT_EQ(hub->install_request.copy(), "menu");

  const UpdateShared failed{UpdateState::Failed, "", std::nullopt, std::nullopt};
  EXPECT_EQ(shown_status(failed, std::nullopt, false).state, UpdateState::Failed);
  // After a failed install the staged version no longer hides the failure.
  EXPECT_EQ(shown_status(failed, "1.3.0", true).state, UpdateState::Failed);
  const UpdateShared newer{UpdateState::Available, "1.3.1", std::nullopt, std::nullopt};
  // A newer version that was found is shown ahead of the staged one.
  EXPECT_EQ(shown_status(newer, "1.3.0", false).version, "1.3.1");
}

TEST_F(UpdateStep, ClearsTheRollbackGuardAfterTwoMinutesOnce) {
  // The old copy is removed only while the program file exists, so both are written here.
  test::write_all(program_file, "MZ running");
  test::write_all(with_suffix(program_file, ".old"), "MZ previous");
  settings_set("update_pending", std::string(PROGRAM_VERSION) + "|1.2.3|1");
  hub->rollback_guard = true;
  run_until(seconds(119) + milliseconds(750));
  EXPECT_TRUE(hub->rollback_guard.load());
  EXPECT_TRUE(std::filesystem::exists(with_suffix(program_file, ".old")));
  run_until(seconds(130), seconds(120));
  EXPECT_FALSE(hub->rollback_guard.load());
  EXPECT_EQ(settings_get("update_pending"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(with_suffix(program_file, ".old")));
  const auto lines = test::log_texts();
  // Frames run on for ten more seconds, yet the line appears once because the guard is down after
  // the first pass.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), fmt::format("update: {} ran fine", PROGRAM_VERSION)), 1);
}

// A rolled-back version that settings.txt could not take at start is written within a second
// of the file being let go.
TEST_F(UpdateStep, RecordsAFailedVersionOnceSettingsCanBeRead) {
  hub->unrecorded_failure.replace("1.3.0");
  // A folder in place of the file stands for settings that cannot be read.
  std::filesystem::create_directories(settings_path() / "held");
  run_until(seconds(5));
  // The version stays in the hub while it cannot be saved, so a later step can try again.
  EXPECT_EQ(hub->unrecorded_failure.copy(), "1.3.0");
  std::filesystem::remove_all(settings_path());
  run_until(seconds(6), seconds(5) + milliseconds(250));
  EXPECT_EQ(hub->unrecorded_failure.copy(), std::nullopt);
  EXPECT_EQ(settings_get("update_failed"), "1.3.0");
}

// With the program file gone the old copy may be the last one left, so it stays, while the guard
// is still lowered.
TEST_F(UpdateStep, KeepsOldWhenTheProgramFileIsGone) {
  test::write_all(with_suffix(program_file, ".old"), "MZ previous");
  hub->rollback_guard = true;
  run_until(seconds(121));
  EXPECT_FALSE(hub->rollback_guard.load());
  EXPECT_TRUE(std::filesystem::exists(with_suffix(program_file, ".old")));
}

TEST(UpdateTexts, BalloonFieldsAndNewsLanguages) {
  const std::string title(80, 'x');
  // Titles are cut to 63 UTF-16 units and bodies to 255. An empty body turns into one space.
  const BalloonText t = balloon_text({title, "", std::nullopt});
  EXPECT_EQ(t.title, std::u16string(63, u'x'));
  EXPECT_EQ(t.body, u" ");
  // A cut never leaves half of a surrogate pair.
  const BalloonText pair = balloon_text({std::string(62, 'a') + "\xF0\x9F\x8E\x84", std::string(300, 'b'), std::nullopt});
  // The tree sign takes two units, 64 with the 62 letters. A cut at 63 would split it, so the
  // whole sign is dropped.
  EXPECT_EQ(pair.title, std::u16string(62, u'a'));
  EXPECT_EQ(pair.body.size(), 255u);

  const NewsItem item = news("n1");
  EXPECT_EQ(news_text_for(item, "fr"), std::make_pair(std::string("Nouvelles n1"), std::string("Texte n1")));
  // No Japanese text exists, so the English one is used.
  EXPECT_EQ(news_text_for(item, "ja").first, "Snow news n1");
  // An item without any text gives two empty strings instead of failing.
  EXPECT_EQ(news_text_for(NewsItem{}, "ja"), std::make_pair(std::string(), std::string()));
}

}  // namespace
}  // namespace korvel
