/*
 * Pins the wizard's decisions and layout, which are plain functions that return what to do instead
 * of doing it. wizard_steps gives the order of pages, wizard_continue and wizard_not_now turn a
 * press into a change, a log line and a move, and wizard_next_index carries out the move. The
 * layout tests feed texts through a fake measure with fixed letter and line sizes, so positions
 * can be worked out by hand. Lengths are laid out in DIP and turned into pixels at the given DPI,
 * and wizard_text_height must come first, because its result sets the client size and the button
 * row.
 */
#include "ui/wizard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/fake_measure.h"

namespace korvel {
namespace {

using S = WizardStep;
using test::FakeMeasure;

// Lines of 20 DIP, in pixels at the DPI.
FakeMeasure measure_at(std::uint32_t dpi) { return FakeMeasure(static_cast<std::int32_t>(20 * dpi / 96), dpi); }

// Every text fits on one line under the fake measure. Indexes follow WizardStep, so only Weather
// (2) and Login (3) have a note and the other notes stay empty.
WizardTexts short_texts() {
  WizardTexts t;
  for (std::size_t i = 0; i < WIZARD_STEP_KINDS; ++i) {
    t.title[i] = "Title";
    t.body[i] = "A body of a few words";
    t.continue_text[i] = "Continue";
  }
  t.note[2] = "A note";
  t.note[3] = "A note";
  t.not_now = "Not now";
  return t;
}

TEST(WizardSteps, LoginOnlyWhileNotStartingWithWindowsOrInAPreview) {
  const std::vector<S> without{S::Welcome, S::Balls, S::Weather, S::Done};
  const std::vector<S> with{S::Welcome, S::Balls, S::Weather, S::Login, S::Done};
  // The first argument says whether the app already starts with Windows, which makes the Login
  // step pointless. A preview shows it regardless.
  EXPECT_EQ(wizard_steps(true, false), without);
  EXPECT_EQ(wizard_steps(false, false), with);
  EXPECT_EQ(wizard_steps(true, true), with);
}

TEST(WizardSteps, FirstStepNumberCountsFromOneAndStopsAtTheLast) {
  struct Case {
    std::uint32_t first;
    std::size_t count;
    std::size_t index;
  };
  // The number is 1-based and the index 0-based. 0 must not wrap below zero, so it gives index 0,
  // and numbers past the end give the last step: 9 of 4 becomes index 3.
  for (const Case c : {Case{0, 5, 0}, Case{1, 5, 0}, Case{3, 5, 2}, Case{5, 5, 4}, Case{9, 5, 4}, Case{9, 4, 3},
                       Case{0xFFFFFFFF, 5, 4}}) {
    EXPECT_EQ(wizard_first_index(c.first, c.count), c.index) << c.first << " of " << c.count;
  }
}

TEST(WizardSteps, StepArgumentIsAnUnsignedDecimalOrOne) {
  struct Case {
    const char* text;
    std::uint32_t step;
  };
  // One leading plus is accepted; a minus, blanks, trailing letters or a value too large for 32
  // bits fall back to 1. "0" parses as 0, which wizard_first_index then takes as the first step.
  for (const Case c : {Case{"", 1}, Case{"+", 1}, Case{"-", 1}, Case{"3", 3}, Case{"+4", 4}, Case{"0", 0},
                       Case{"-2", 1}, Case{"2x", 1}, Case{" 2", 1}, Case{"99999999999", 1}, Case{"++2", 1}}) {
    EXPECT_EQ(parse_wizard_step(c.text), c.step) << "'" << c.text << "'";
  }
}

TEST(WizardLocation, DenyInAnyCaseWithBlanksAroundIt) {
  struct Case {
    const char* value;
    bool denied;
  };
  // Blanks are trimmed at the ends only and the whole word must match, so "de ny" and "Denied" are
  // not a denial. An empty value counts as not denied.
  for (const Case c : {Case{"Deny", true}, Case{" DENY ", true}, Case{"\tdeny\r\n", true}, Case{"Allow", false},
                       Case{"", false}, Case{"Denied", false}, Case{"de ny", false}, Case{"Prompt", false}}) {
    EXPECT_EQ(consent_denied(c.value), c.denied) << "'" << c.value << "'";
  }
}

TEST(WizardTexts, WeatherNoteFollowsLocationAccess) {
  // The flag means that location access is off. It changes the Weather note alone; Login has one
  // key and Balls has none, shown as an empty string.
  EXPECT_EQ(wizard_note_key(S::Weather, false), "wiz.weather.without");
  EXPECT_EQ(wizard_note_key(S::Weather, true), "win.wiz.weather.location_off");
  EXPECT_EQ(wizard_note_key(S::Login, true), "win.wiz.login.without");
  EXPECT_EQ(wizard_note_key(S::Balls, true), "");
  // Both line builders take a 0-based index and print it 1-based.
  EXPECT_EQ(wizard_step_of(1, 5), "Step 2 of 5");
  EXPECT_EQ(wizard_opened_line(0, 4, false), "wizard: opened at step 1 of 4");
  EXPECT_EQ(wizard_opened_line(4, 5, true), "wizard: opened at step 5 of 5 (preview)");
}

TEST(WizardLook, WelcomeShowsTheIconEveryOtherStepItsTile) {
  for (const S step : {S::Welcome, S::Balls, S::Weather, S::Login, S::Done}) {
    EXPECT_EQ(wizard_shows_icon(step), step == S::Welcome) << static_cast<int>(step);
    // The tile is empty exactly where the icon shows.
    EXPECT_EQ(wizard_tile_text(step, true, true).empty(), step == S::Welcome) << static_cast<int>(step);
  }
}

TEST(WizardLook, TileTextFallsBackFromTheSymbolFontToPlainCharactersToLetters) {
  struct Case {
    S step;
    bool symbol_font, plain_drawable;
    std::u16string text;
  };
  // The symbol font wins even where the plain character could be drawn too, as in the second case.
  // Welcome stays empty on every fallback because its icon takes the tile's place.
  const Case cases[] = {
      {S::Balls, true, false, u"\uE962"},    {S::Weather, true, true, u"\uE753"},
      {S::Login, true, false, u"\uE7E8"},    {S::Done, true, false, u"\uE73E"},
      {S::Balls, false, true, u"\u25CF"},    {S::Weather, false, true, u"\u2601"},
      {S::Login, false, true, u"\u25B6"},    {S::Done, false, true, u"\u2713"},
      {S::Balls, false, false, u"o"},        {S::Weather, false, false, u"*"},
      {S::Login, false, false, u">"},        {S::Done, false, false, u"OK"},
      {S::Welcome, false, false, u""},       {S::Welcome, false, true, u""},
  };
  for (const Case& c : cases) {
    // The strings are compared inside EXPECT_TRUE, so a failure reports the step and flags printed
    // below, not the characters.
    EXPECT_TRUE(wizard_tile_text(c.step, c.symbol_font, c.plain_drawable) == c.text)
        << static_cast<int>(c.step) << " symbol font " << c.symbol_font << " plain " << c.plain_drawable;
  }
}

TEST(WizardButtons, ContinueOnEachStep) {
  using W = WizardChange;
  struct Case {
    S step;
    bool preview, location_off;
    W change;
    bool open_location_settings;
    std::string_view line;
    bool next, close;
  };
  // A preview must change nothing: it returns None, never opens the location settings and logs
  // what it would have done. An empty line outside a preview means either that there is nothing to
  // log or that the caller writes the line once the outcome is known.
  const Case cases[] = {
      {S::Welcome, false, false, W::None, false, "", true, false},
      {S::Balls, false, true, W::None, false, "", true, false},
      {S::Weather, false, false, W::WeatherAuto, false, "wizard: Auto on", true, false},
      // The location settings' outcome makes the line.
      {S::Weather, false, true, W::WeatherAuto, true, "", true, false},
      {S::Weather, true, false, W::None, false, "wizard: (preview) would turn Auto on", true, false},
      {S::Weather, true, true, W::None, false, "wizard: (preview) would turn Auto on", true, false},
      // What the registry holds afterwards makes the line.
      {S::Login, false, false, W::Autostart, false, "", true, false},
      {S::Login, true, false, W::None, false, "wizard: (preview) would start with Windows", true, false},
      {S::Done, false, false, W::None, false, "", false, true},
      {S::Done, true, true, W::None, false, "", false, true},
  };
  for (const Case& c : cases) {
    const WizardPress p = wizard_continue(c.step, c.preview, c.location_off);
    const std::string what = fmt::format("step {} preview {} location off {}", static_cast<int>(c.step), c.preview,
                                         c.location_off);
    EXPECT_EQ(p.change, c.change) << what;
    EXPECT_EQ(p.open_location_settings, c.open_location_settings) << what;
    EXPECT_EQ(p.line, c.line) << what;
    EXPECT_EQ(p.next, c.next) << what;
    EXPECT_EQ(p.close, c.close) << what;
  }
}

TEST(WizardButtons, NotNowMovesOnOnlyWhereTheStepOffersSomething) {
  for (const S step : {S::Welcome, S::Balls, S::Weather, S::Login, S::Done}) {
    const WizardPress p = wizard_not_now(step);
    // On the other steps the press does nothing at all: no move, no line, no change and no close.
    const bool offers = step == S::Weather || step == S::Login;
    EXPECT_EQ(p.next, offers) << static_cast<int>(step);
    EXPECT_EQ(p.line, offers ? "wizard: not now" : "") << static_cast<int>(step);
    EXPECT_EQ(p.change, WizardChange::None) << static_cast<int>(step);
    EXPECT_FALSE(p.close) << static_cast<int>(step);
  }
}

TEST(WizardButtons, ContinueThroughEveryStepWritesAutoThenAutostartThenCloses) {
  const std::vector<S> steps = wizard_steps(false, false);
  std::vector<WizardChange> changes;
  std::size_t index = 0;
  bool closed = false;
  // Five presses are enough: Welcome, Balls, Weather, Login, Done. The limit of 10 only keeps the
  // test from running forever if no press ever closes the wizard.
  for (std::size_t presses = 0; presses < 10 && !closed; ++presses) {
    const WizardPress p = wizard_continue(steps[index], false, false);
    if (p.change != WizardChange::None) changes.push_back(p.change);
    // Done closes without asking for a next step, so the index stays on the last page. value_or
    // would also hold it there if a step asked to move past the end.
    if (p.next) index = wizard_next_index(index, steps.size()).value_or(index);
    closed = p.close;
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(index, steps.size() - 1);
  EXPECT_EQ(changes, (std::vector<WizardChange>{WizardChange::WeatherAuto, WizardChange::Autostart}));
}

TEST(WizardButtons, TheOutcomeLines) {
  struct Case {
    std::intptr_t result;
    std::string_view line;
  };
  // ShellExecuteW's result counts as success above 32 only.
  for (const Case c : {Case{0, "wizard: Auto on, can't open location settings: 0"},
                       Case{2, "wizard: Auto on, can't open location settings: 2"},
                       Case{32, "wizard: Auto on, can't open location settings: 32"},
                       Case{-1, "wizard: Auto on, can't open location settings: -1"},
                       Case{33, "wizard: Auto on, opened location settings"},
                       Case{42, "wizard: Auto on, opened location settings"}}) {
    EXPECT_EQ(wizard_location_settings_line(c.result), c.line) << c.result;
  }
  // The argument is the state found after the attempt, so a failed write is logged as still off.
  EXPECT_EQ(wizard_autostart_line(true), "wizard: start with Windows on");
  EXPECT_EQ(wizard_autostart_line(false), "wizard: start with Windows still off");
}

TEST(WizardSteps, NextStepStopsAtTheLast) {
  struct Case {
    std::size_t current, count;
    std::optional<std::size_t> next;
  };
  // There is a next step only while current + 1 is below count. A count of 0 and an index already
  // past the end must both give none, which rules out comparing with count - 1: that would wrap
  // for 0.
  for (const Case c : {Case{0, 5, 1}, Case{3, 5, 4}, Case{4, 5, std::nullopt}, Case{2, 4, 3}, Case{3, 4, std::nullopt},
                       Case{0, 1, std::nullopt}, Case{0, 0, std::nullopt}, Case{7, 5, std::nullopt}}) {
    EXPECT_EQ(wizard_next_index(c.current, c.count), c.next) << c.current << " of " << c.count;
  }
}

TEST(WizardSteps, ClosingStoresWelcomedOutsideAPreview) {
  // The caller does the storing; this only tells it whether to. The reason for ending the intro is
  // the same in a preview, but nothing is stored or logged.
  const WizardClose real = wizard_close(false);
  EXPECT_TRUE(real.store_welcomed);
  EXPECT_EQ(real.line, "wizard: closed, welcomed=1");
  EXPECT_EQ(real.intro_end_reason, "wizard closed");
  const WizardClose preview = wizard_close(true);
  EXPECT_FALSE(preview.store_welcomed);
  EXPECT_EQ(preview.line, "");
  EXPECT_EQ(preview.intro_end_reason, "wizard closed");
}

TEST(WizardSteps, HowANewWindowIsShown) {
  struct Case {
    bool preview, fade, screenshot;
    bool activate, foreground;
  };
  // All eight combinations. A screenshot run never takes the foreground, and activation is dropped
  // only for a preview taken as a screenshot without a fade.
  const Case cases[] = {
      {false, false, false, true, true},  {true, false, false, true, true},  {true, true, false, true, true},
      {false, true, false, true, true},   {true, false, true, false, false}, {true, true, true, true, false},
      {false, false, true, true, false},  {false, true, true, true, false},
  };
  for (const Case& c : cases) {
    const WizardShow show = wizard_show(c.preview, c.fade, c.screenshot);
    EXPECT_EQ(show.activate, c.activate) << c.preview << c.fade << c.screenshot;
    EXPECT_EQ(show.foreground, c.foreground) << c.preview << c.fade << c.screenshot;
  }
}

TEST(WizardLayout, TextHeightGrowsOnlyFrom369Dip) {
  // At 96 DPI the tallest bottom is the title (20) + 200 + 10 + the body + 12 + the note.
  struct Case {
    std::int32_t body_lines;  // of the Login body; the note is one line
    std::int32_t text_height;
  };
  // 20 + 210 + 20 n + 12 + 20: n = 5 gives 362, 6 gives 382 (+20 = 402).
  for (const Case c : {Case{1, 388}, Case{5, 388}, Case{6, 402}}) {
    WizardTexts t = short_texts();
    // The fake measure gives each character 7 px and the body is 440 wide. Rounding down keeps the
    // text just inside the wanted lines: 6 x 440 / 7 = 377 characters, or 2639 px, which is six
    // lines and not seven.
    t.body[3] = std::string(static_cast<std::size_t>(c.body_lines) * 440 / 7, 'x');
    FakeMeasure m = measure_at(96);
    EXPECT_EQ(wizard_text_height(t, 96, m), c.text_height) << c.body_lines;
  }
}

// A measure whose only tall text is the Done body, of a fixed height in pixels.
class OneTallText final : public WizardMeasure {
 public:
  explicit OneTallText(std::int32_t body) : body_(body) {}
  // Font and width are ignored. Every other text is 1 px high, so the Done page alone decides the
  // result.
  std::int32_t text_height(WizardFont, std::string_view text, std::int32_t) override {
    return text == "tall" ? body_ : 1;
  }
  std::int32_t text_width(WizardFont, std::string_view) override { return 1; }

 private:
  std::int32_t body_;
};

TEST(WizardLayout, TextHeightBoundaryAndRoundingUpToDip) {
  WizardTexts t = short_texts();
  // Done has no note, so its page ends with the body and the sum has no further part.
  t.body[4] = "tall";
  struct Case {
    std::uint32_t dpi;
    std::int32_t body;  // px
    std::int32_t text_height;
  };
  // 96 DPI: bottom = 1 + 200 + 10 + body; 368 stays 388, 369 gives 389.
  // 144 DPI: bottom = 1 + 300 + 15 + body px, ⌈bottom / 1.5⌉ DIP.
  for (const Case c : {Case{96, 157, 388}, Case{96, 158, 389}, Case{144, 237, 389}, Case{144, 236, 388},
                       Case{144, 238, 390}}) {
    OneTallText m(c.body);
    EXPECT_EQ(wizard_text_height(t, c.dpi, m), c.text_height) << c.dpi << " " << c.body;
  }
}

TEST(WizardLayout, ClientSizeAt96And144Dpi) {
  // The client is 560 DIP wide and 112 DIP taller than the text height: 388 + 112 = 500, and at
  // 120 DPI 500 x 1.25 = 625.
  EXPECT_EQ(wizard_client_size(388, 96).width, 560);
  EXPECT_EQ(wizard_client_size(388, 96).height, 500);
  EXPECT_EQ(wizard_client_size(388, 144).width, 840);
  EXPECT_EQ(wizard_client_size(388, 144).height, 750);
  EXPECT_EQ(wizard_client_size(388, 120).height, 625);
}

TEST(WizardLayout, PagePlacesEveryControl) {
  const WizardTexts t = short_texts();
  FakeMeasure m = measure_at(96);
  const std::vector<WizardPlacement> weather = wizard_page_layout(t, S::Weather, 5, 388, 96, m);
  ASSERT_EQ(weather.size(), 6u);
  // Text controls get 2 px more than the measured 20. At 144 DPI a line of 30 gives 32, so this
  // extra is not scaled.
  EXPECT_EQ(weather[0], (WizardPlacement{WIZARD_TITLE, true, 60, 200, 440, 22}));
  EXPECT_EQ(weather[1], (WizardPlacement{WIZARD_BODY, true, 60, 232, 440, 22}));
  EXPECT_EQ(weather[2], (WizardPlacement{WIZARD_NOTE, true, 60, 264, 440, 22}));
  // The button starts 3 above the text height of 388, which puts its visible body, inside the 3 px
  // margin, exactly at 388. Its least width of 266 is centred: (560 - 266) / 2 = 147.
  EXPECT_EQ(weather[3], (WizardPlacement{WIZARD_CONTINUE, true, 147, 385, 266, 42}));
  // "Not now" measures 7 x 7 = 49, and 30 of padding makes 79. Centring gives 240.5, which is cut
  // to 240.
  EXPECT_EQ(weather[4], (WizardPlacement{WIZARD_NOT_NOW, true, 240, 431, 79, 32}));
  // The dots take 18 for each step, 5 x 18 = 90. The middle of this row, 470 + 7, is the 477 at
  // which the header picture paints them.
  EXPECT_EQ(weather[5], (WizardPlacement{WIZARD_DOTS, true, 235, 470, 90, 14}));

  const std::vector<WizardPlacement> balls = wizard_page_layout(t, S::Balls, 4, 388, 96, m);
  // Controls a step does not use keep their entry, hidden, so each position in the list belongs to
  // the same control on every page.
  EXPECT_FALSE(balls[2].shown);
  EXPECT_EQ(balls[2].height, 0);
  EXPECT_FALSE(balls[4].shown);
  EXPECT_EQ(balls[5].width, 72);

  // A long button text widens Continue beyond its least width, still centred.
  WizardTexts long_button = t;
  // 40 characters at 7 px are 280, and 48 of padding takes the button past its least width.
  long_button.continue_text[4] = std::string(40, 'x');
  const WizardPlacement done = wizard_page_layout(long_button, S::Done, 5, 388, 96, m)[3];
  EXPECT_EQ(done.width, 280 + 48);
  EXPECT_EQ(done.x, (560 - 328) / 2);
}

TEST(WizardLayout, PageAt144DpiScalesEveryLength) {
  const WizardTexts t = short_texts();
  FakeMeasure m = measure_at(144);
  const std::vector<WizardPlacement> login = wizard_page_layout(t, S::Login, 5, 388, 144, m);
  EXPECT_EQ(login[0], (WizardPlacement{WIZARD_TITLE, true, 90, 300, 660, 32}));
  // 385 x 1.5 is 577.5; adding half the divisor before dividing rounds it up to 578.
  EXPECT_EQ(login[3].y, 578);   // (144 × 385 + 48) / 96
  EXPECT_EQ(login[3].height, 63);
  EXPECT_EQ(login[3].width, 399);  // 266 DIP
  EXPECT_EQ(login[5].y, 705);
}

TEST(WizardLayout, CentredInTheWorkArea) {
  // (1280 - 566) / 2 = 357, and 134.5 is cut to 134. When the window is larger than the area,
  // centring would start left of and above it, so the area's own corner is used and the top left
  // stays visible.
  EXPECT_EQ(wizard_centred(0, 0, 1280, 800, 566, 531).x, 357);
  EXPECT_EQ(wizard_centred(0, 0, 1280, 800, 566, 531).y, 134);
  EXPECT_EQ(wizard_centred(100, 50, 400, 300, 566, 531).x, 100);  // too small: its corner
  EXPECT_EQ(wizard_centred(100, 50, 400, 300, 566, 531).y, 50);
}

}  // namespace
}  // namespace korvel
