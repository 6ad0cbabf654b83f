/*
 * Checks how screen sharing and the shy modes hide the snowmen and pause the snow. ShyRun drives
 * advance_shy and feeds its hide_snow into decide_pause, frame by frame on a made-up clock, so the
 * delays are tested without waiting. The pause state and its reason carry over from one frame to
 * the next, and the log lines collect in order. The last test covers has_dressed_snowman, which
 * looks at the World's figure groups.
 */
#include "shell/sharing_pause.h"

#include <gtest/gtest.h>

#include "sim/figures.h"
#include "sim/sim.h"
#include "shell/pause.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// One frame of the sharing rules and the pause decision, as the frame step runs them.
struct ShyRun {
  ShyState state;
  // Handed to decide_pause, which updates it together with the reason; the next frame reads both
  // back, so a pause is logged when it begins and not on each frame.
  bool shy_paused = false;
  std::string shy_reason = "sharing screen";
  Clock::time_point now{};
  std::vector<std::string> lines;

  PauseDecision frame(ShyFacts f, bool all_paused = false, bool away = false) {
    // Overwrites whatever the test put there: the rules must see the pause the previous frame
    // left.
    f.shy_paused = shy_paused;
    const ShyOutcome o = advance_shy(state, f, now);
    const PauseDecision d =
        decide_pause({.away = away, .hide_snow = o.hide_snow, .all_paused = all_paused, .mode = f.mode}, shy_paused,
                     shy_reason);
    if (d.line) lines.push_back(*d.line);
    last = o;
    // Time moves on after the decision, so the first frame runs at 0 s and frame i at i * 0.5 s.
    now += 500ms;
    return d;
  }
  ShyOutcome last;
};

TEST(Shy, SharingWithADressedSnowmanPausesTheSnowThreeSecondsLater) {
  ShyRun run;
  const ShyFacts sharing{.mode = ShyMode::WhileSharing, .sharing = true, .hide_snow = true, .dressed_snowman = true};
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(run.frame(sharing).paused) << i;  // 0 .. 2.5 s
  // The snowmen are already hiding while the snow still falls; only the snow waits for the dressed
  // one.
  EXPECT_TRUE(run.last.hidden);
  EXPECT_TRUE(run.frame(sharing).paused);  // 3.0 s
  EXPECT_EQ(run.lines, std::vector<std::string>{"pause: sharing screen"});
  EXPECT_TRUE(run.frame(sharing).paused);
  EXPECT_EQ(run.lines.size(), 1u);

  // Sharing ends: the snowmen and the snow wait 5 s.
  ShyFacts ended = sharing;
  ended.sharing = false;
  // The wait counts from the last frame that still shared, at 3.5 s on the run's clock. The nine
  // frames at 4.0 to 8.0 s stay paused, and the one at 8.5 s resumes.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(run.frame(ended).paused) << i;  // 0.5 .. 4.5 s unshared
  const PauseDecision back = run.frame(ended);                               // 5.0 s
  EXPECT_FALSE(back.paused);
  EXPECT_FALSE(run.last.hidden);
  EXPECT_EQ(run.lines.back(), "resume (was: sharing screen)");
}

TEST(Shy, WithoutADressedSnowmanTheSnowPausesAtOnce) {
  ShyRun run;
  EXPECT_TRUE(run.frame({.mode = ShyMode::WhileSharing, .sharing = true, .hide_snow = true}).paused);
  EXPECT_EQ(run.lines, std::vector<std::string>{"pause: sharing screen"});
}

TEST(Shy, SnowStaysWhenOnlyTheSnowmenHide) {
  ShyRun run;
  // Ten frames reach 4.5 s, past the three-second delay, so a pause that was merely late would
  // show.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(run.frame({.mode = ShyMode::WhileSharing, .sharing = true}).paused);
  EXPECT_TRUE(run.last.hidden);
  EXPECT_TRUE(run.lines.empty());
}

TEST(Shy, HideNowNamesTheSnowmenAndOffShowsEverything) {
  ShyRun run;
  EXPECT_TRUE(run.frame({.mode = ShyMode::HideNow, .hide_snow = true}).paused);
  EXPECT_EQ(run.lines, std::vector<std::string>{"pause: snowmen hidden"});
  // Off wins over sharing that still goes on, and at once, without the five-second wait.
  EXPECT_FALSE(run.frame({.mode = ShyMode::Off, .sharing = true, .hide_snow = true}).paused);
  EXPECT_FALSE(run.last.hidden);
  EXPECT_EQ(run.lines.back(), "resume (was: snowmen hidden)");
  EXPECT_EQ(run.state.hidden_for, 0.0f);
  // A number that belongs to no mode reads as Off.
  EXPECT_EQ(shy_mode_of(7), ShyMode::Off);
}

// Hiding snowmen hurry off in the mode that watches for sharing, shared yet or not; in the others
// they walk.
TEST(Shy, TheSnowmenHurryOnlyWhileSharingIsWatchedFor) {
  const std::pair<ShyMode, bool> cases[] = {
      {ShyMode::WhileSharing, true}, {ShyMode::HideNow, false}, {ShyMode::Off, false}};
  for (const auto& [mode, hurry] : cases) {
    for (const bool sharing : {false, true}) {
      ShyRun run;
      run.frame({.mode = mode, .sharing = sharing});
      EXPECT_EQ(run.last.hurry, hurry) << shy_mode_name(mode) << " sharing=" << sharing;
    }
  }
}

TEST(Shy, OtherPausesTakeOverSilently) {
  ShyRun run;
  const ShyFacts hide{.mode = ShyMode::HideNow, .hide_snow = true};
  EXPECT_TRUE(run.frame(hide).paused);
  EXPECT_TRUE(run.frame(hide, false, true).paused);  // away
  // The frame is still paused, but for being away: the shy pause was let go without a resume line,
  // which is why the next frame logs its pause again.
  EXPECT_FALSE(run.shy_paused);
  EXPECT_TRUE(run.frame(hide).paused);  // back: a new pause line
  EXPECT_TRUE(run.frame(hide, true).paused);  // every monitor is paused anyway
  EXPECT_FALSE(run.shy_paused);
  EXPECT_TRUE(run.frame({.mode = ShyMode::Off}, true).paused);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"pause: snowmen hidden", "pause: snowmen hidden"}));
}

TEST(SnowmenHidden, OnlyADressedTopBallOfAVisibleSnowmanCounts) {
  World w = new_world(1, 1);
  Figure bottom;
  bottom.id = 1;
  Figure top;
  top.id = 2;
  w.figures.push_back(std::move(bottom));
  w.figures.push_back(std::move(top));
  FigureGroup g;
  // Members are ids, listed from the bottom ball up, so id 2 at the end is the top.
  g.members = {1, 2};
  w.figure_groups.push_back(g);
  EXPECT_FALSE(has_dressed_snowman(w));
  w.figures[0].dress = std::make_unique<FigureDress>();
  EXPECT_FALSE(has_dressed_snowman(w));  // a dress on the bottom ball is not the top's
  w.figures[1].dress = std::make_unique<FigureDress>();
  EXPECT_TRUE(has_dressed_snowman(w));
  w.figure_groups[0].state = GroupState::Hidden;
  EXPECT_FALSE(has_dressed_snowman(w));
}

}  // namespace
}  // namespace korvel
