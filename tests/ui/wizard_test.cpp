#include "ui/wizard.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_measure.h"

namespace korvel {
namespace {

using S = WizardStep;
using test::FakeMeasure;

// Lines of 20 DIP, in pixels at the DPI.
FakeMeasure measure_at(std::uint32_t dpi) { return FakeMeasure(static_cast<std::int32_t>(20 * dpi / 96), dpi); }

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
  for (const Case c : {Case{"Deny", true}, Case{" DENY ", true}, Case{"\tdeny\r\n", true}, Case{"Allow", false},
                       Case{"", false}, Case{"Denied", false}, Case{"de ny", false}, Case{"Prompt", false}}) {
    EXPECT_EQ(consent_denied(c.value), c.denied) << "'" << c.value << "'";
  }
}

TEST(WizardTexts, WeatherNoteFollowsLocationAccess) {
  EXPECT_EQ(wizard_note_key(S::Weather, false), "wiz.weather.without");
  EXPECT_EQ(wizard_note_key(S::Weather, true), "win.wiz.weather.location_off");
  EXPECT_EQ(wizard_note_key(S::Login, true), "win.wiz.login.without");
  EXPECT_EQ(wizard_note_key(S::Balls, true), "");
  EXPECT_EQ(wizard_step_of(1, 5), "Step 2 of 5");
  EXPECT_EQ(wizard_opened_line(0, 4, false), "wizard: opened at step 1 of 4");
  EXPECT_EQ(wizard_opened_line(4, 5, true), "wizard: opened at step 5 of 5 (preview)");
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
    t.body[3] = std::string(static_cast<std::size_t>(c.body_lines) * 440 / 7, 'x');
    FakeMeasure m = measure_at(96);
    EXPECT_EQ(wizard_text_height(t, 96, m), c.text_height) << c.body_lines;
  }
}

// A measure whose only tall text is the Done body, of a fixed height in pixels.
class OneTallText final : public WizardMeasure {
 public:
  explicit OneTallText(std::int32_t body) : body_(body) {}
  std::int32_t text_height(WizardFont, std::string_view text, std::int32_t) override {
    return text == "tall" ? body_ : 1;
  }
  std::int32_t text_width(WizardFont, std::string_view) override { return 1; }

 private:
  std::int32_t body_;
};

TEST(WizardLayout, TextHeightBoundaryAndRoundingUpToDip) {
  WizardTexts t = short_texts();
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
  EXPECT_EQ(weather[0], (WizardPlacement{WIZARD_TITLE, true, 60, 200, 440, 22}));
  EXPECT_EQ(weather[1], (WizardPlacement{WIZARD_BODY, true, 60, 232, 440, 22}));
  EXPECT_EQ(weather[2], (WizardPlacement{WIZARD_NOTE, true, 60, 264, 440, 22}));
  EXPECT_EQ(weather[3], (WizardPlacement{WIZARD_CONTINUE, true, 147, 385, 266, 42}));
  EXPECT_EQ(weather[4], (WizardPlacement{WIZARD_NOT_NOW, true, 240, 431, 79, 32}));
  EXPECT_EQ(weather[5], (WizardPlacement{WIZARD_DOTS, true, 235, 470, 90, 14}));

  const std::vector<WizardPlacement> balls = wizard_page_layout(t, S::Balls, 4, 388, 96, m);
  EXPECT_FALSE(balls[2].shown);
  EXPECT_EQ(balls[2].height, 0);
  EXPECT_FALSE(balls[4].shown);
  EXPECT_EQ(balls[5].width, 72);

  // A long button text widens Continue beyond its least width, still centred.
  WizardTexts long_button = t;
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
  EXPECT_EQ(login[3].y, 578);   // (144 × 385 + 48) / 96
  EXPECT_EQ(login[3].height, 63);
  EXPECT_EQ(login[3].width, 399);  // 266 DIP
  EXPECT_EQ(login[5].y, 705);
}

TEST(WizardLayout, CentredInTheWorkArea) {
  EXPECT_EQ(wizard_centred(0, 0, 1280, 800, 566, 531).x, 357);
  EXPECT_EQ(wizard_centred(0, 0, 1280, 800, 566, 531).y, 134);
  EXPECT_EQ(wizard_centred(100, 50, 400, 300, 566, 531).x, 100);  // too small: its corner
  EXPECT_EQ(wizard_centred(100, 50, 400, 300, 566, 531).y, 50);
}

}  // namespace
}  // namespace korvel
