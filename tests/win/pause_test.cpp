/*
 * Checks the rules that pause the snow and the ones beside them: window scanning, drags, snowfall
 * rate, presses, statistics and frame pacing. The pause rules take plain fact structs and the time
 * as arguments, so the tests invent windows, monitors and clock times instead of asking the
 * desktop. What a rule must remember between frames, such as the last reason, the paused
 * rectangles, the verdict cache or the drag hold, lives in an object the test keeps and passes in
 * again, so the order of calls within a test matters. Log lines are compared word for word, which
 * makes their wording part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/figures.h"
#include "sim/press.h"
#include "sim/shy.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"
#include "support/tree_fixture.h"
#include "win/desktop_scan.h"
#include "win/frame_stats.h"
#include "win/pause.h"
#include "win/sharing_pause.h"
#include "win/snowfall_rate.h"
#include "win/window_drag.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// The two monitors share the edge x = 1920. The first one's second rectangle ends 40 px above its
// bottom, while the second one's two rectangles are equal.
const Rect MON1{0, 0, 1920, 1080};
const Rect MON2{1920, 0, 3840, 1080};
const std::vector<Monitor> TWO_MONITORS{{MON1, {0, 0, 1920, 1040}}, {MON2, MON2}};

// ---- Away ----

TEST(AwayReason, LockedBeatsAsleepBeatsScreenSaverAndIgnoreAwayHidesThemAll) {
  // A row names only the facts that differ from the defaults. The empty row must give no reason
  // and the row with input_desktop_open = false must give "screen locked", so that fact has to
  // default to true.
  struct Case {
    AwayFacts facts;
    std::optional<std::string_view> reason;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{.session_locked = true, .display_off = true, .screen_saver = true}, "screen locked"},
      {{.input_desktop_open = false}, "screen locked"},
      {{.display_off = true, .screen_saver = true}, "display asleep"},
      {{.screen_saver = true}, "screen saver"},
      {{.ignore_away = true, .session_locked = true, .input_desktop_open = false, .display_off = true,
        .screen_saver = true},
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(away_reason(c.facts), c.reason);
}

// The stored reason is what turns a state into events: a line comes back only when the new reason
// differs from it. The five checks therefore give three lines. Going from locked to asleep is a
// change of reason, not a return, so it logs a second pause, and the repeated facts log nothing.
TEST(AwayReason, UnlockWhileAsleepLogsASecondPauseAndNoResume) {
  std::optional<std::string> stored;
  std::vector<std::string> lines;
  const auto check = [&](AwayFacts f) {
    if (auto line = update_pause_reason(stored, away_reason(f))) lines.push_back(*line);
  };
  check({.session_locked = true, .display_off = true});
  check({.session_locked = true, .display_off = true});
  check({.display_off = true});
  check({});
  check({});
  EXPECT_EQ(lines, (std::vector<std::string>{"pause: screen locked", "pause: display asleep",
                                             "resume: someone is back"}));
  EXPECT_FALSE(stored);
}

// ---- Full-screen and maximised ----

ForegroundFacts maximised(std::string cls, const Rect& monitor) {
  ForegroundFacts f;
  f.exists = true;
  f.zoomed = true;
  f.visible = true;
  f.class_name = std::move(cls);
  f.monitor = monitor;
  f.style = 0x00CF0000;  // an overlapped window with its caption
  // The frame reaches 8 px past the monitor on each side, so for MON2 it is {1912, -8, 3848,
  // 1088}. It covers the whole monitor, yet the caption bits in the style keep it out of the
  // full-screen rule and leave only the maximised one to match.
  f.rect = Rect{monitor.l - 8, monitor.t - 8, monitor.r + 8, monitor.b + 8};
  return f;
}

// The rectangle equals the monitor exactly and zoomed keeps its default, so only the full-screen
// rule can match. The style is a parameter because the caption bits decide whether that rule
// applies.
ForegroundFacts borderless(const Rect& monitor, std::uint32_t style) {
  ForegroundFacts f;
  f.exists = true;
  f.visible = true;
  f.class_name = "GameWindow";
  f.monitor = monitor;
  f.style = style;
  f.rect = monitor;
  return f;
}

// The rows mostly start from a window that does pause its monitor and change one fact, so a
// failing row points at one condition. A fact that could not be read, be it class, monitor or
// rectangle, has to give no pause.
TEST(ScreenPauseList, FollowsTheForegroundWindowAndTheSettings) {
  struct Case {
    const char* name;
    ScreenFacts facts;
    std::vector<ScreenPause> expected;
  };
  ScreenFacts none;
  ScreenFacts max_notepad{.foreground = maximised("Notepad", MON2)};
  ScreenFacts max_minimised{.foreground = maximised("Notepad", MON2)};
  max_minimised.foreground.iconic = true;
  ScreenFacts max_hidden{.foreground = maximised("Notepad", MON2)};
  max_hidden.foreground.visible = false;
  ScreenFacts max_no_class{.foreground = maximised("Notepad", MON2)};
  max_no_class.foreground.class_name.reset();
  ScreenFacts max_no_monitor{.foreground = maximised("Notepad", MON2)};
  max_no_monitor.foreground.monitor.reset();
  ScreenFacts max_allowed{.foreground = maximised("Notepad", MON2), .snow_over_maximized = true};
  ScreenFacts game{.foreground = borderless(MON1, 0x90000000)};
  ScreenFacts game_captioned{.foreground = borderless(MON1, 0x00C00000)};
  // A caption needs both bits of 0x00C00000. This style has one of them, so a check for a non-zero
  // mask would wrongly see a caption here; the whole mask has to be compared.
  ScreenFacts game_half_caption{.foreground = borderless(MON1, 0x00800000)};
  ScreenFacts game_small{.foreground = borderless(MON1, 0)};
  // The bottom is 1079 instead of 1080, which leaves one row of the monitor uncovered, and that is
  // enough to rule out full-screen.
  game_small.foreground.rect = Rect{0, 0, 1920, 1079};
  ScreenFacts game_no_rect{.foreground = borderless(MON1, 0)};
  game_no_rect.foreground.rect.reset();
  ScreenFacts game_allowed{.foreground = borderless(MON1, 0), .snow_over_fullscreen = true};
  ScreenFacts d3d{.notification_state = 3, .primary_monitor = MON1};
  // The expected list has a single entry that carries the maximised reason: the shell's state must
  // not add a second pause for a monitor already listed.
  ScreenFacts presenting{.foreground = maximised("Notepad", MON2), .notification_state = 4};
  ScreenFacts busy{.notification_state = 2, .primary_monitor = MON1};
  ScreenFacts d3d_allowed{.notification_state = 3, .primary_monitor = MON1, .snow_over_fullscreen = true};
  ScreenFacts max_and_fullscreen_setting{.foreground = maximised("Notepad", MON2), .snow_over_fullscreen = true};

  const std::string notepad = "maximized window class=Notepad";
  const std::string game_reason = "full-screen window class=GameWindow rect=Rect { l: 0, t: 0, r: 1920, b: 1080 }";
  std::vector<Case> cases = {
      {"nothing in front", none, {}},
      {"maximised Notepad", max_notepad, {{MON2, notepad}}},
      {"maximised but minimised", max_minimised, {}},
      {"maximised but hidden", max_hidden, {}},
      {"class unreadable", max_no_class, {}},
      {"monitor unreadable", max_no_monitor, {}},
      {"maximized setting snow", max_allowed, {}},
      {"borderless full-screen", game, {{MON1, game_reason}}},
      {"full-screen with caption", game_captioned, {}},
      {"half a caption still counts as none", game_half_caption, {{MON1, game_reason}}},
      {"one pixel short", game_small, {}},
      {"no rectangle", game_no_rect, {}},
      {"fullscreen setting snow", game_allowed, {}},
      {"direct3d full-screen, no foreground", d3d, {{MON1, "notification state 3"}}},
      {"presentation and maximised on one monitor: once", presenting, {{MON2, notepad}}},
      {"busy state does not count", busy, {}},
      {"fullscreen setting hides the shell state", d3d_allowed, {}},
      {"fullscreen setting keeps the maximised rule", max_and_fullscreen_setting, {{MON2, notepad}}},
  };
  // The desktop window (class #32769) is the foreground window when no other is.
  for (const char* shell : {"Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd", "#32769"}) {
    // Desktop and taskbar windows can span a monitor without hiding anything the user works in, so
    // each of the five classes goes through both the maximised and the full-screen rule and must
    // give an empty list. That adds ten rows to the eighteen above.
    ScreenFacts maxed{.foreground = maximised(shell, MON1)};
    cases.push_back({shell, maxed, {}});
    ScreenFacts full{.foreground = borderless(MON1, 0)};
    full.foreground.class_name = shell;
    cases.push_back({shell, full, {}});
  }
  for (const Case& c : cases) EXPECT_EQ(screen_pause_list(c.facts), c.expected) << c.name;
}

// Entering and leaving are judged by the monitor's rectangle alone. The second call gives MON2 a
// new reason and stays silent; the third swaps MON2 for MON1 and gives the pause line before the
// resume line. The rects list has to follow the pauses on each call, since all_monitors_paused
// reads it.
TEST(ScreenPauses, LogsEachMonitorEnteringAndLeavingOnce) {
  std::vector<ScreenPause> pauses;
  std::vector<Rect> rects;
  EXPECT_EQ(update_screen_pauses(pauses, rects, {{MON2, "maximized window class=Notepad"}}),
            std::vector<std::string>{
                "pause: monitor Rect { l: 1920, t: 0, r: 3840, b: 1080 } (maximized window class=Notepad)"});
  EXPECT_EQ(rects, std::vector<Rect>{MON2});
  EXPECT_FALSE(all_monitors_paused(TWO_MONITORS, rects));
  EXPECT_TRUE(update_screen_pauses(pauses, rects, {{MON2, "another reason"}}).empty());
  EXPECT_EQ(update_screen_pauses(pauses, rects, {{MON1, "x"}}),
            (std::vector<std::string>{"pause: monitor Rect { l: 0, t: 0, r: 1920, b: 1080 } (x)",
                                      "resume: monitor Rect { l: 1920, t: 0, r: 3840, b: 1080 }"}));
  EXPECT_EQ(rects, std::vector<Rect>{MON1});
}

// With no monitors at all, "every monitor is paused" would hold trivially and stop the snow, so
// the empty list has to give false. The last check lists the rectangles in the other order,
// because the match must not depend on position.
TEST(AllMonitorsPaused, NeedsEveryMonitorAndAtLeastOne) {
  EXPECT_FALSE(all_monitors_paused({}, std::vector<Rect>{MON1}));
  EXPECT_FALSE(all_monitors_paused(TWO_MONITORS, {}));
  EXPECT_FALSE(all_monitors_paused(TWO_MONITORS, std::vector<Rect>{MON1}));
  EXPECT_TRUE(all_monitors_paused(TWO_MONITORS, std::vector<Rect>{MON2, MON1}));
}

// ---- Shy snowmen and the pause decision ----

// One frame of the sharing rules and the pause decision, as the frame step runs them.
struct ShyRun {
  ShyState state;
  // Goes round in a loop: decide_pause updates it, and the next frame hands it to advance_shy as a
  // fact. The sharing rules thus see the result of the frame before, not of the current one.
  bool shy_paused = false;
  // Kept between frames because the resume line names the reason of the pause that ends, at a time
  // when the mode may already have changed.
  std::string shy_reason = "sharing screen";
  // Moves on by 500 ms after each frame, so the first frame runs at 0 s and the seventh at 3.0 s.
  Clock::time_point now{};
  std::vector<std::string> lines;

  // The order matters: advance_shy settles whether the snow should hide, and decide_pause then
  // weighs that against the other pauses. Any shy_paused value set by the caller is overwritten
  // with the one carried from the last frame.
  PauseDecision frame(ShyFacts f, bool all_paused = false, bool away = false) {
    f.shy_paused = shy_paused;
    const ShyOutcome o = advance_shy(state, f, now);
    const PauseDecision d =
        decide_pause({.away = away, .hide_snow = o.hide_snow, .all_paused = all_paused, .mode = f.mode}, shy_paused,
                     shy_reason);
    if (d.line) lines.push_back(*d.line);
    last = o;
    now += 500ms;
    return d;
  }
  ShyOutcome last;
};

// The snowmen and the snow hide at different times. At 2.5 s the snowmen already count as hidden
// while the snow still falls, and the snow stops on the seventh frame, at 3.0 s. The eighth frame
// is paused too but adds no line, since only the change is logged.
TEST(Shy, SharingWithADressedSnowmanPausesTheSnowThreeSecondsLater) {
  ShyRun run;
  const ShyFacts sharing{.mode = ShyMode::WhileSharing, .sharing = true, .hide_snow = true, .dressed_snowman = true};
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(run.frame(sharing).paused) << i;  // 0 .. 2.5 s
  EXPECT_TRUE(run.last.hidden);
  EXPECT_TRUE(run.frame(sharing).paused);  // 3.0 s
  EXPECT_EQ(run.lines, std::vector<std::string>{"pause: sharing screen"});
  EXPECT_TRUE(run.frame(sharing).paused);
  EXPECT_EQ(run.lines.size(), 1u);

  // Sharing ends: the snowmen and the snow wait 5 s.
  ShyFacts ended = sharing;
  ended.sharing = false;
  // The last shared frame ran at 3.5 s, so these nine run from 4.0 to 8.0 s, which is 0.5 to 4.5 s
  // after it. The tenth, at 8.5 s, completes the 5 s and brings back snow and snowmen together.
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

// The ten frames reach 4.5 s, well past the 3 s delay, so a pause that was merely late would show
// up. With hide_snow left unset the snowmen hide and the snow goes on.
TEST(Shy, SnowStaysWhenOnlyTheSnowmenHide) {
  ShyRun run;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(run.frame({.mode = ShyMode::WhileSharing, .sharing = true}).paused);
  EXPECT_TRUE(run.last.hidden);
  EXPECT_TRUE(run.lines.empty());
}

// Off takes effect on the next frame, with no 5 s wait, even though sharing is still true. It also
// sets hidden_for back to zero, so a later hide starts counting afresh. A stored mode number
// outside the known range, here 7, falls back to Off.
TEST(Shy, HideNowNamesTheSnowmenAndOffShowsEverything) {
  ShyRun run;
  EXPECT_TRUE(run.frame({.mode = ShyMode::HideNow, .hide_snow = true}).paused);
  EXPECT_EQ(run.lines, std::vector<std::string>{"pause: snowmen hidden"});
  EXPECT_FALSE(run.frame({.mode = ShyMode::Off, .sharing = true, .hide_snow = true}).paused);
  EXPECT_FALSE(run.last.hidden);
  EXPECT_EQ(run.lines.back(), "resume (was: snowmen hidden)");
  EXPECT_EQ(run.state.hidden_for, 0.0f);
  EXPECT_EQ(shy_mode_of(7), ShyMode::Off);
}

// When away or all monitors paused takes over, shy_paused is cleared without a resume line,
// because the snow has not come back. That is why returning from away logs "pause: snowmen hidden"
// a second time, and why switching to Off under the other pause logs nothing.
TEST(Shy, OtherPausesTakeOverSilently) {
  ShyRun run;
  const ShyFacts hide{.mode = ShyMode::HideNow, .hide_snow = true};
  EXPECT_TRUE(run.frame(hide).paused);
  EXPECT_TRUE(run.frame(hide, false, true).paused);  // away
  EXPECT_FALSE(run.shy_paused);
  EXPECT_TRUE(run.frame(hide).paused);  // back: a new pause line
  EXPECT_TRUE(run.frame(hide, true).paused);  // every monitor is paused anyway
  EXPECT_FALSE(run.shy_paused);
  EXPECT_TRUE(run.frame({.mode = ShyMode::Off}, true).paused);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"pause: snowmen hidden", "pause: snowmen hidden"}));
}

TEST(PauseDecision, AllMonitorsPausedPausesWithoutALine) {
  bool shy_paused = false;
  std::string reason = "sharing screen";
  const PauseDecision d = decide_pause({.all_paused = true}, shy_paused, reason);
  EXPECT_TRUE(d.paused);
  EXPECT_FALSE(d.line);
  EXPECT_FALSE(decide_pause({}, shy_paused, reason).paused);
}

// Groups 0, 2 and 5 are hidden and share support kind, key and direction, so they form one queue.
// Group 1 differs in direction, group 3 in key, and group 4 is not hidden. Each thus checks one
// part of the grouping.
World world_with_groups() {
  World w = new_world(1, 1);
  const auto group = [&](SupportKind kind, std::uint64_t key, std::int8_t dir, GroupState state) {
    FigureGroup g;
    g.support_kind = kind;
    g.support_key = key;
    g.dir = dir;
    g.state = state;
    w.figure_groups.push_back(std::move(g));
  };
  group(SupportKind::Ground, 0, 1, GroupState::Hidden);
  group(SupportKind::Ground, 0, -1, GroupState::Hidden);
  group(SupportKind::Ground, 0, 1, GroupState::Hidden);
  group(SupportKind::Ground, 1, 1, GroupState::Hidden);
  group(SupportKind::Ground, 0, 1, GroupState::Idle);
  group(SupportKind::Ground, 0, 1, GroupState::Hidden);
  return w;
}

TEST(SnowmenHidden, HidingSendsTheStandingOffAndReturningStaggersByPileAndEdge) {
  World w = world_with_groups();
  set_hide_snowmen(w, true);
  EXPECT_TRUE(w.hide_snowmen);
  EXPECT_EQ(w.figure_groups[4].walk_t, 1.0f);
  EXPECT_EQ(w.figure_groups[0].walk_t, 0.0f);
  set_hide_snowmen(w, true);  // no change, no new timers
  // A value the code would not set by itself: if the repeated call restarted the timers, it would
  // jump back to 1.0.
  w.figure_groups[4].walk_t = 0.25f;
  set_hide_snowmen(w, true);
  EXPECT_EQ(w.figure_groups[4].walk_t, 0.25f);

  set_hide_snowmen(w, false);
  // Within a queue each later group starts 0.3 further below zero: groups 0, 2 and 5 get 0, -0.3
  // and -0.6. Groups 1 and 3 head queues of their own and get 0. Group 4 keeps its timer and takes
  // no place in the queue, or group 5 would be at -0.9.
  std::vector<float> t;
  for (const FigureGroup& g : w.figure_groups) t.push_back(g.walk_t);
  EXPECT_FLOAT_EQ(t[0], 0.0f);
  EXPECT_FLOAT_EQ(t[1], 0.0f);
  EXPECT_FLOAT_EQ(t[2], -0.3f);
  EXPECT_FLOAT_EQ(t[3], 0.0f);
  EXPECT_FLOAT_EQ(t[4], 0.25f);
  EXPECT_FLOAT_EQ(t[5], -0.6f);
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
  // Members are figure ids, not positions in w.figures: ids 1 and 2 sit at positions 0 and 1. The
  // last member is the top ball, the one whose dress counts.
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

// ---- Desktop scan ----

struct FakeWindow {
  // The defaults describe a window that the scan accepts, so a test row states only what makes its
  // window different.
  bool visible = true;
  bool iconic = false;
  std::uint32_t ex_style = 0;
  std::int32_t title = 5;
  std::optional<std::string> cls = "Notepad";
  bool cloaked = false;
  std::optional<Rect> frame = Rect{100, 200, 900, 700};
  bool zoomed = false;
};

class FakeProbe final : public WindowProbe {
 public:
  // Keeps a reference, so the FakeWindow has to outlive the probe. A change to the window is seen
  // by the next query.
  explicit FakeProbe(const FakeWindow& w) : w_(w) {}
  bool visible() override { return w_.visible; }
  bool iconic() override { return w_.iconic; }
  std::uint32_t ex_style() override {
    // Counted here alone, as a sign that the verdict was worked out afresh; a cached verdict must
    // leave this at zero.
    ++verdict_queries;
    return w_.ex_style;
  }
  std::int32_t title_length() override { return w_.title; }
  std::optional<std::string> class_name() override {
    ++class_queries;
    return w_.cls;
  }
  bool cloaked() override { return w_.cloaked; }
  std::optional<Rect> frame() override { return w_.frame; }
  bool zoomed() override { return w_.zoomed; }
  int verdict_queries = 0;
  int class_queries = 0;

 private:
  const FakeWindow& w_;
};

// Runs one scan of a window with handle 42, which is also its key in the verdict cache. The caller
// owns the cache, so two calls with the same map behave like two scans in a row, while the output
// list is new each time.
std::optional<DesktopWindow> scan_one(const FakeWindow& w, std::map<std::uint64_t, bool>& verdicts,
                                      std::span<const std::uint64_t> own = {}) {
  std::vector<DesktopWindow> out;
  ScanContext c{&out, own, TWO_MONITORS, &verdicts};
  FakeProbe probe(w);
  scan_window(42, probe, c);
  if (out.empty()) return std::nullopt;
  return out.front();
}

TEST(ScanWindow, KeepsOrdinaryTitledWindowsOnly) {
  struct Case {
    const char* name;
    FakeWindow w;
    bool kept;
  };
  // The app-window style rescues a tool window but not a click-through one. An unreadable class is
  // accepted here, unlike in screen_pause_list, where it prevents the pause. The smallest size
  // kept is 100 by 40, with 99 wide and 39 high just below it.
  const Case cases[] = {
      {"ordinary", {}, true},
      {"hidden", {.visible = false}, false},
      {"minimised", {.iconic = true}, false},
      {"tool window", {.ex_style = EX_TOOLWINDOW}, false},
      {"tool window that is an app window", {.ex_style = EX_TOOLWINDOW | EX_APPWINDOW}, true},
      {"never activated", {.ex_style = EX_NOACTIVATE}, false},
      {"click-through", {.ex_style = EX_TRANSPARENT | EX_APPWINDOW}, false},
      {"untitled", {.title = 0}, false},
      {"desktop", {.cls = "Progman"}, false},
      {"desktop worker", {.cls = "WorkerW"}, false},
      {"taskbar", {.cls = "Shell_TrayWnd"}, false},
      {"second taskbar", {.cls = "Shell_SecondaryTrayWnd"}, false},
      {"class unreadable", {.cls = std::nullopt}, true},
      {"cloaked", {.cloaked = true}, false},
      {"no rectangle", {.frame = std::nullopt}, false},
      {"99 wide", {.frame = Rect{0, 100, 99, 300}}, false},
      {"100 by 40", {.frame = Rect{0, 100, 100, 140}}, true},
      {"100 by 39", {.frame = Rect{0, 100, 100, 139}}, false},
  };
  for (const Case& c : cases) {
    // A fresh cache for each row: all windows use handle 42, so a shared one would let the first
    // row's verdict decide the rest.
    std::map<std::uint64_t, bool> verdicts;
    EXPECT_EQ(scan_one(c.w, verdicts).has_value(), c.kept) << c.name;
  }
  std::map<std::uint64_t, bool> verdicts;
  const std::uint64_t own[] = {7, 42};
  EXPECT_FALSE(scan_one({}, verdicts, own));
}

TEST(ScanWindow, TopFlagFollowsTheMonitorUnderTheTopEdgeCentre) {
  struct Case {
    Rect frame;
    bool zoomed;
    std::uint8_t top;
  };
  // The middle of the top edge picks the monitor: 1800 to 2200 gives x = 2000, on the second one.
  // The flag then needs the top at least 2 px below that monitor's top, so t = 1 gives 0 and t = 2
  // gives 1. Windows with flag 0 are still listed, with their frame unchanged.
  const Case cases[] = {
      {{100, 200, 900, 700}, false, 1},
      {{100, 1, 900, 700}, false, 0},      // t = mon.t + 1
      {{100, 2, 900, 700}, false, 1},
      {{100, -8, 900, 700}, false, 0},     // on the monitor's range, above its top
      {{100, -9, 900, 700}, false, 0},     // no monitor holds the top
      {{-8, -8, 1928, 1048}, true, 0},     // maximised: listed, never carries snow
      {{1800, 300, 2200, 500}, false, 1},  // centre 2000 on the second monitor
      {{1000, 1080, 1200, 1200}, false, 0},  // below every monitor
      {{-500, 300, -300, 500}, false, 0},  // left of every monitor
  };
  for (const Case& c : cases) {
    std::map<std::uint64_t, bool> verdicts;
    const auto w = scan_one({.frame = c.frame, .zoomed = c.zoomed}, verdicts);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->top, c.top) << c.frame.l << "," << c.frame.t;
    EXPECT_EQ(w->frame, c.frame);
  }
}

TEST(ScanWindow, TheVerdictCacheSavesTheQueriesUntilItIsEmptied) {
  std::map<std::uint64_t, bool> verdicts;
  FakeWindow untitled{.title = 0};
  EXPECT_FALSE(scan_one(untitled, verdicts));
  EXPECT_EQ(verdicts.at(42), false);
  // The window gets a title: still skipped while the verdict is cached.
  FakeWindow titled;
  // One probe and one output list serve all the scans below, since scan_one would make new ones
  // and lose the query counts.
  std::vector<DesktopWindow> out;
  ScanContext c{&out, {}, TWO_MONITORS, &verdicts};
  FakeProbe probe(titled);
  scan_window(42, probe, c);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(probe.verdict_queries, 0);
  // Emptying the cache is the only thing that lets the new title count. Until then the stored
  // false skips the window without asking for its style.
  verdicts.clear();
  scan_window(42, probe, c);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(probe.class_queries, 1);
  // Accepted and cached: the class is not asked again, visibility and the rectangle are.
  scan_window(42, probe, c);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(probe.class_queries, 1);
}

// ---- Drags ----

TEST(DetectDrag, AMovedWindowWithTheButtonDownHoldsForSevenTenths) {
  DragState s;
  const Clock::time_point t0{};
  std::vector<DesktopWindow> scan{{1, {100, 100, 500, 400}, 1}, {2, {600, 100, 900, 400}, 1}};
  EXPECT_FALSE(detect_drag(s, scan, true, 1.5f, t0));  // first sight: nothing to compare
  scan[0].frame = {110, 120, 510, 420};
  // The move does not count as a drag, but its rectangle is remembered. The next comparison starts
  // from left = 110, not 100, as the expected union shows.
  EXPECT_FALSE(detect_drag(s, scan, false, 1.5f, t0 + 30ms));  // moved without the button
  scan[0].frame = {130, 120, 530, 420};
  EXPECT_TRUE(detect_drag(s, scan, true, 1.5f, t0 + 60ms));
  // Union of old and new, grown by floor(40 s), floor(220 s), floor(40 s), floor(60 s).
  EXPECT_EQ(s.drag_rect, (Rect{110 - 60, 120 - 330, 530 + 60, 420 + 90}));
  // The hold lasts after the button is up and the window rests. It is still live at 690 ms and
  // over at exactly 700 ms, when the rectangle is dropped as well.
  EXPECT_TRUE(detect_drag(s, scan, false, 1.5f, t0 + 60ms + 690ms));
  EXPECT_FALSE(detect_drag(s, scan, false, 1.5f, t0 + 60ms + 700ms));
  EXPECT_FALSE(s.drag_rect);
}

TEST(DetectDrag, ALiveHoldMergesTheNextMove) {
  DragState s;
  const Clock::time_point t0{};
  std::vector<DesktopWindow> scan{{1, {100, 500, 500, 800}, 1}};
  detect_drag(s, scan, true, 1, t0);
  scan[0].frame = {101, 500, 501, 800};
  EXPECT_TRUE(detect_drag(s, scan, true, 1, t0 + 10ms));
  const Rect first = *s.drag_rect;
  scan[0].frame = {1001, 500, 1401, 800};
  EXPECT_TRUE(detect_drag(s, scan, true, 1, t0 + 20ms));
  // Shows that the rectangles were merged: the first drag's left edge is 100 - 40 = 60, while the
  // second move alone would give 101 - 40 = 61. The hold time starts again from the later move.
  EXPECT_EQ(s.drag_rect->l, first.l);
  EXPECT_EQ(s.drag_rect->r, 1401 + 40);
  EXPECT_EQ(s.hold_until, t0 + 20ms + 700ms);
  // A window that closed is forgotten; one that came back is new again.
  EXPECT_TRUE(detect_drag(s, {}, true, 1, t0 + 30ms));
  EXPECT_TRUE(s.window_rects.empty());
}

// ---- Snowfall ----

TEST(SnowfallRate, LevelsOverrideAndBattery) {
  struct Case {
    bool snowing;
    std::optional<AmountLevel> level;
    std::optional<float> override_rate;
    bool battery;
    float rate;
  };
  // Not snowing gives 0 before level or override is looked at. A level outside the known range,
  // here 9, counts as the strongest, and battery power halves whichever rate was chosen: 3.2
  // becomes 1.6 and an override of 2.5 becomes 1.25.
  const Case cases[] = {
      {false, AmountLevel::Blizzard, std::nullopt, false, 0},
      {false, AmountLevel::Medium, 2.5f, false, 0},
      {true, AmountLevel::Light, std::nullopt, false, 0.5f},
      {true, AmountLevel::Medium, std::nullopt, false, 1.0f},
      {true, AmountLevel::Heavy, std::nullopt, false, 2.2f},
      {true, AmountLevel::Blizzard, std::nullopt, false, 3.2f},
      {true, static_cast<AmountLevel>(9), std::nullopt, false, 3.2f},
      {true, AmountLevel::Blizzard, std::nullopt, true, 1.6f},
      {true, std::nullopt, std::nullopt, false, 0},  // the forecast gives no amount
      {true, std::nullopt, 2.5f, false, 2.5f}, {true, std::nullopt, 2.5f, true, 1.25f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snowfall_rate(c.snowing, c.level, c.override_rate, c.battery), c.rate)
        << c.snowing << " " << int(c.level.value_or(static_cast<AmountLevel>(99)));
  }
}

TEST(Blizzard, DrawsTheWindDirectionOnlyWhenItStartsFromCalm) {
  World w = new_world(5, 1);
  // A copy of the generator state, moved on by one draw. Comparing it with w.rng proves that
  // starting a blizzard uses exactly one random number, so the rest of the world's random sequence
  // stays predictable.
  std::uint64_t expected_state = w.rng;
  const float u = uniform(expected_state);
  set_blizzard(w, true);
  EXPECT_TRUE(w.blizzard);
  EXPECT_EQ(w.rng, expected_state);
  EXPECT_EQ(w.drift, u < 0.5f ? -1.0f : 1.0f);
  const std::uint64_t after = w.rng;
  set_blizzard(w, true);  // already on
  EXPECT_EQ(w.rng, after);
  set_blizzard(w, false);
  // With the storm not yet died down, a new blizzard keeps the old direction, so the generator
  // must not move.
  w.storm = 0.5f;  // still blowing from the last one
  set_blizzard(w, true);
  EXPECT_EQ(w.rng, after);
}

// ---- Presses ----

TEST(PressAt, TakesWhatTheCursorMayHoldInItsOrder) {
  World w = new_world(3, 1);
  const std::uint32_t ball = test::add_ball(w, 300, 300, 10);
  test::add_group(w, {ball}, SupportKind::Ground, 300);
  // The cursor is 12 px from the centre of a ball of radius 10, so 2 px outside its edge.
  EXPECT_TRUE(press_at(w, 312, 300));  // within 4 px of the edge
  ASSERT_TRUE(w.held);
  EXPECT_EQ(w.held->figure_id, ball);
  // Holding already counts as a success and changes nothing.
  EXPECT_TRUE(press_at(w, 900, 900));
  EXPECT_EQ(w.held->figure_id, ball);
  // Needed before the next check: while something is held, a press on empty ground would count as
  // a success.
  release_held(w);
  EXPECT_FALSE(press_at(w, 900, 900));  // nothing there
  EXPECT_EQ(press_line(900, 900, false), "shift press at (900,900): nothing to grab");
  EXPECT_EQ(press_line(1, 2, true), "shift press at (1,2): grabbed or scooped a snowball");
}

TEST(PressAt, EditModeTakesTheTreeByItsCornerOrBodyAndPicksOnlyWithShiftElsewhere) {
  const Rect area{0, 0, 1920, 1040};
  World w = new_world(3, 1);
  w.trees.push_back(test::placed_tree(2, area));
  w.tree_edit_mode = true;
  const Rect r = w.trees[0].placement->rect;

  // The cursor is 3 px left of and 2 px below the top right corner. The stored offset runs from
  // cursor to corner, hence (3, -2). The held item is 2, the number the tree was made with, and
  // not its position 0 in w.trees.
  EXPECT_TRUE(press_at(w, static_cast<float>(r.r) - 3, static_cast<float>(r.t) + 2));
  EXPECT_EQ(w.held_tree.held_tree_item, 2);
  EXPECT_EQ(w.held_tree.handle, 1);
  EXPECT_EQ(w.held_tree.corner, 1);
  EXPECT_EQ(w.held_tree.offset, (Vec2{3, -2}));
  EXPECT_EQ(w.held_tree.captured_spec, w.trees[0].spec);
  release_held(w);
  // The tree was let go where it was taken, so its spec still equals the captured one and no drop
  // is recorded.
  EXPECT_EQ(w.tree_drop.index, -1);  // nothing changed

  const float mid = (static_cast<float>(r.l) + static_cast<float>(r.r)) / 2;
  // A body grip stores only the sideways distance to the tree's middle, here -10. The 20 px above
  // the bottom edge leave no trace in the offset.
  EXPECT_TRUE(press_at(w, mid + 10, static_cast<float>(r.b) - 20));
  EXPECT_EQ(w.held_tree.handle, 0);
  EXPECT_EQ(w.held_tree.offset, (Vec2{-10, 0}));
  release_held(w);

  // Outside the tree's regions only a Shift-press picks, and a scoop is never tried.
  const std::uint32_t ball = test::add_ball(w, 200, 200, 10);
  test::add_group(w, {ball}, SupportKind::Ground, 200);
  // The same press on the same ball fails here and succeeds once edit mode is off, so the mode
  // alone makes the difference.
  EXPECT_FALSE(press_at(w, 200, 200));
  EXPECT_FALSE(w.held);
  w.tree_edit_mode = false;
  EXPECT_TRUE(press_at(w, 200, 200));
  EXPECT_TRUE(w.held);
}

// ---- Statistics and pacing ----

TEST(FrameStatsLines, AveragesAndWorstValues) {
  FrameStats s;
  // With no frames the averages must come out as 0 instead of dividing by zero.
  EXPECT_EQ(first_stats_line("cpu", s),
            "first 5s: renderer=cpu frames=0 worst_present_us=0 worst_frame_us=0 avg_present_us=0 avg_render_us=0 "
            "avg_step_us=0 avg_enum_us=0");
  add_frame(s, {.enum_us = 10, .step_us = 100, .render_us = 1000, .present_us = 300, .frame_us = 2000,
                .presented = true});
  add_frame(s, {.enum_us = 21, .step_us = 201, .render_us = 2001, .present_us = 100, .frame_us = 2500});
  EXPECT_EQ(s.presented, 1u);
  EXPECT_EQ(s.skipped, 1u);
  // Skipped frames count in the averages and the worst values too. Averages are cut to whole
  // microseconds: (1000 + 2001) / 2 gives 1500 and (10 + 21) / 2 gives 15.
  EXPECT_EQ(first_stats_line("gpu", s),
            "first 5s: renderer=gpu frames=2 worst_present_us=300 worst_frame_us=2500 avg_present_us=200 "
            "avg_render_us=1500 avg_step_us=150 avg_enum_us=15");
  const StatsContext c{.renderer = "cpu", .seconds = 60.2, .virtual_rect = {0, 0, 3840, 1080}, .monitors = 2,
                       .particles = 812, .window_piles = 3, .power_saving = false, .idle_seconds = 12.6};
  // The rate counts presented frames only: 1 in 60.2 s prints as 0.0. Idle time is rounded, 12.6
  // to 13, unlike the averages, which are cut.
  EXPECT_EQ(stats_line(c, s),
            "stats: renderer=cpu fps=0.0 presented=1 skipped=1 enum_windows_us=15 step_us=150 render_us=1500 "
            "present_us=200 worst_present_us=300 virtual=3840x1080 monitors=2 particles=812 windows=3 "
            "battery=false idle_s=13");
  FrameStats many;
  for (int i = 0; i < 1800; ++i) add_frame(many, {.presented = true});
  EXPECT_NE(stats_line({.renderer = "gpu", .seconds = 60, .power_saving = true}, many).find("fps=30.0 presented=1800"),
            std::string::npos);
  // A negative duration becomes 0 and does not wrap round to a huge unsigned number. Parts of a
  // microsecond are dropped.
  EXPECT_EQ(whole_us(-5ms), 0u);
  EXPECT_EQ(whole_us(1500ns), 1u);
}

// With the first argument false, a drag lengthens the frame to 50 ms, even after 1000 s idle. With
// it true, 299.9 s idle still gives 4 ms, while at 300 s the period is the usual 33.333 ms, about
// 30 frames a second.
TEST(FramePeriod, ByRendererDragAndIdleTime) {
  EXPECT_EQ(frame_period(false, false, 0), std::chrono::microseconds(33333));
  EXPECT_EQ(frame_period(false, true, 1000), std::chrono::milliseconds(50));
  EXPECT_EQ(frame_period(true, true, 299.9), std::chrono::milliseconds(4));
  EXPECT_EQ(frame_period(true, false, 300), std::chrono::microseconds(33333));
}

}  // namespace
}  // namespace korvel
