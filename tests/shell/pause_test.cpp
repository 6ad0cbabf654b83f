/*
 * Checks when the snow pauses, using plain fact structures in place of a live desktop. One path
 * turns the away facts into a single reason, another turns the foreground window and the shell's
 * notification state into a list of paused monitors. The update functions compare such a result
 * with the state kept from the previous call, store the new one and return log lines only for what
 * changed. Whether every monitor is paused then feeds the final decision.
 */
#include "shell/pause.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

const Rect MON1{0, 0, 1920, 1080};
const Rect MON2{1920, 0, 3840, 1080};
// The first work area is 40 pixels shorter than its monitor, so a comparison by work area instead
// of the full rectangle would fail the tests below.
const std::vector<Monitor> TWO_MONITORS{{MON1, {0, 0, 1920, 1040}}, {MON2, MON2}};

// ---- Away ----

TEST(AwayReason, LockedBeatsAsleepBeatsScreenSaverAndIgnoreAwayHidesThemAll) {
  struct Case {
    AwayFacts facts;
    std::optional<std::string_view> reason;
  };
  // The first row relies on the defaults meaning that someone is present; input_desktop_open in
  // particular has to count as open unless set to false.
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

TEST(AwayReason, UnlockWhileAsleepLogsASecondPauseAndNoResume) {
  std::optional<std::string> stored;
  std::vector<std::string> lines;
  // Each call stands for one poll. The reason is compared with the stored one, and a line comes
  // back only if they differ.
  const auto check = [&](AwayFacts f) {
    if (auto line = update_pause_reason(stored, away_reason(f))) lines.push_back(*line);
  };
  check({.session_locked = true, .display_off = true});
  check({.session_locked = true, .display_off = true});
  // The lock is gone but the display still sleeps, so one reason replaces another. That logs a
  // second pause, as a resume needs the reason to disappear altogether.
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
  // The caption matters because the rectangle below covers the whole monitor: without it, the
  // window could also match the full-screen rule.
  f.style = 0x00CF0000;  // an overlapped window with its caption
  // A maximised window reaches past the monitor by its frame; for MON2 this gives {1912, -8, 3848,
  // 1088}.
  f.rect = Rect{monitor.l - 8, monitor.t - 8, monitor.r + 8, monitor.b + 8};
  return f;
}

// Covers the monitor exactly and is not marked as zoomed, so the style passed in decides whether
// it counts as full-screen.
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

TEST(ScreenPauseList, FollowsTheForegroundWindowAndTheSettings) {
  struct Case {
    const char* name;
    ScreenFacts facts;
    std::vector<ScreenPause> expected;
  };
  ScreenFacts none;
  ScreenFacts max_notepad{.foreground = maximised("Notepad", MON2)};
  // This and the next variants each spoil one fact of a window that would otherwise pause MON2, so
  // an empty result can be traced to that fact.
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
  // A caption needs both bits of 0x00C00000; this style has only one of them, so the window still
  // counts as having none.
  ScreenFacts game_half_caption{.foreground = borderless(MON1, 0x00800000)};
  ScreenFacts game_small{.foreground = borderless(MON1, 0)};
  // A bottom edge of 1079 leaves one row of the monitor uncovered, which is enough to rule out
  // full-screen.
  game_small.foreground.rect = Rect{0, 0, 1920, 1079};
  ScreenFacts game_no_rect{.foreground = borderless(MON1, 0)};
  game_no_rect.foreground.rect.reset();
  ScreenFacts game_allowed{.foreground = borderless(MON1, 0), .snow_over_fullscreen = true};
  // There is no foreground window to name a monitor, so the pause falls on the primary one.
  ScreenFacts d3d{.notification_state = 3, .primary_monitor = MON1};
  // Two causes meet on MON2, but a monitor may appear only once in the list, here with the
  // maximised window's reason.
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
    // Shell windows may cover a whole monitor, so both rules have to skip them by class; otherwise
    // showing the bare desktop would pause the snow.
    ScreenFacts maxed{.foreground = maximised(shell, MON1)};
    cases.push_back({shell, maxed, {}});
    ScreenFacts full{.foreground = borderless(MON1, 0)};
    full.foreground.class_name = shell;
    cases.push_back({shell, full, {}});
  }
  for (const Case& c : cases) EXPECT_EQ(screen_pause_list(c.facts), c.expected) << c.name;
}

TEST(ScreenPauses, LogsEachMonitorEnteringAndLeavingOnce) {
  std::vector<ScreenPause> pauses;
  std::vector<Rect> rects;
  // The list given here is the complete current state, not an addition: a monitor missing from the
  // next list counts as resumed. The rects are kept in step with the pauses, ready for
  // all_monitors_paused.
  EXPECT_EQ(update_screen_pauses(pauses, rects, {{MON2, "maximized window class=Notepad"}}),
            std::vector<std::string>{
                "pause: monitor Rect { l: 1920, t: 0, r: 3840, b: 1080 } (maximized window class=Notepad)"});
  EXPECT_EQ(rects, std::vector<Rect>{MON2});
  EXPECT_FALSE(all_monitors_paused(TWO_MONITORS, rects));
  // Entries are matched by monitor, so a new reason for one already paused logs nothing.
  EXPECT_TRUE(update_screen_pauses(pauses, rects, {{MON2, "another reason"}}).empty());
  // MON1 enters and MON2 leaves in one update; the pause line comes before the resume line.
  EXPECT_EQ(update_screen_pauses(pauses, rects, {{MON1, "x"}}),
            (std::vector<std::string>{"pause: monitor Rect { l: 0, t: 0, r: 1920, b: 1080 } (x)",
                                      "resume: monitor Rect { l: 1920, t: 0, r: 3840, b: 1080 }"}));
  EXPECT_EQ(rects, std::vector<Rect>{MON1});
}

TEST(AllMonitorsPaused, NeedsEveryMonitorAndAtLeastOne) {
  // A plain "every monitor is paused" test would hold for an empty list, so having no monitors
  // must be ruled out separately.
  EXPECT_FALSE(all_monitors_paused({}, std::vector<Rect>{MON1}));
  EXPECT_FALSE(all_monitors_paused(TWO_MONITORS, {}));
  EXPECT_FALSE(all_monitors_paused(TWO_MONITORS, std::vector<Rect>{MON1}));
  // The order of the paused rectangles does not matter.
  EXPECT_TRUE(all_monitors_paused(TWO_MONITORS, std::vector<Rect>{MON2, MON1}));
}

TEST(PauseDecision, AllMonitorsPausedPausesWithoutALine) {
  bool shy_paused = false;
  std::string reason = "sharing screen";
  const PauseDecision d = decide_pause({.all_paused = true}, shy_paused, reason);
  EXPECT_TRUE(d.paused);
  // Pausing because all monitors are paused gives no line of its own; update_screen_pauses already
  // returns one for each monitor.
  EXPECT_FALSE(d.line);
  // The reason text alone does not pause: with shy_paused false and default facts, the snow runs.
  EXPECT_FALSE(decide_pause({}, shy_paused, reason).paused);
}

}  // namespace
}  // namespace korvel
