/*
 * Results come from the arguments, the constant step table and the translations; applying them is
 * left to the caller. wizard_steps gives the order of the run, and the index functions work on
 * positions in that list, while texts and table rows are found by the step's own value. Layout
 * takes two passes: wizard_text_height measures the texts of all five steps to get one common
 * height, then wizard_page_layout places a single step's controls against it, so the buttons and
 * dots stay at the same height from step to step.
 */
#include "ui/wizard.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/text.h"
#include "ui/settings_layout.h"
#include "ui/settings_view.h"

namespace korvel {
namespace {

// Rows are found by the step's enum value, so their order must match WizardStep. The rows with a
// note key must also be the steps that has_note names, since the layout asks has_note and not the
// key.
constexpr WizardStepInfo STEP_INFO[WIZARD_STEP_KINDS] = {
    {"wiz.welcome.title", "win.wiz.welcome.body", "", "wiz.continue", 0, false},
    {"wiz.balls.title", "win.wiz.balls.body", "", "wiz.continue", u'\uE962', false},
    {"wiz.weather.title", "win.wiz.weather.body", "wiz.weather.without", "win.wiz.weather.button", u'\uE753', true},
    {"win.autostart", "win.wiz.login.body", "win.wiz.login.without", "win.wiz.login.button", u'\uE7E8', true},
    {"wiz.done.title", "win.wiz.done.body", "", "wiz.done.button", u'\uE73E', false},
};

constexpr std::int32_t TITLE_GAP = 10;        // between the title and the body
constexpr std::int32_t NOTE_GAP = 12;         // between the body and the note
constexpr std::int32_t TEXT_HEIGHT_FROM = 369;  // a text column this tall makes the window taller
constexpr std::int32_t TEXT_HEIGHT_ROOM = 20;
constexpr std::int32_t CONTINUE_ROOM = 48;    // beside the Continue text
constexpr std::int32_t CONTINUE_MIN_WIDTH = 266;
constexpr std::int32_t CONTINUE_HEIGHT = 42;
constexpr std::int32_t NOT_NOW_ROOM = 30;
constexpr std::int32_t NOT_NOW_HEIGHT = 32;
constexpr std::int32_t DOT_PITCH = 18;
constexpr std::int32_t DOTS_HEIGHT = 14;
// The dots end at text_height + 82 + 14 = 96, which leaves 16 DIP free below them.
constexpr std::int32_t WINDOW_ROOM = 112;     // below text_height: buttons and dots

std::int32_t px(std::int32_t v, std::uint32_t dpi) { return scale_px(v, dpi); }

bool has_note(WizardStep step) { return step == WizardStep::Weather || step == WizardStep::Login; }

std::size_t index_of(WizardStep step) { return static_cast<std::size_t>(step); }

}  // namespace

const WizardStepInfo& wizard_step_info(WizardStep step) {
  // A value past the enum gets the last row, Done, instead of a read outside the table.
  return STEP_INFO[std::min(index_of(step), WIZARD_STEP_KINDS - 1)];
}

std::string_view wizard_note_key(WizardStep step, bool location_off) {
  if (step == WizardStep::Weather && location_off) return "win.wiz.weather.location_off";
  return wizard_step_info(step).note;
}

std::vector<WizardStep> wizard_steps(bool autostart_on, bool preview) {
  std::vector<WizardStep> steps{WizardStep::Welcome, WizardStep::Balls, WizardStep::Weather};
  // Without Login the list has four entries and Done stands at index 3 although its value is 4, so
  // an index must not be cast to a step.
  if (preview || !autostart_on) steps.push_back(WizardStep::Login);
  steps.push_back(WizardStep::Done);
  return steps;
}

std::size_t wizard_first_index(std::uint32_t first_step, std::size_t step_count) {
  if (step_count == 0) return 0;
  // Both zero cases are caught before their subtraction, which would wrap in unsigned arithmetic.
  // Step 9 of 5 becomes index 8 and is then cut to 4.
  const std::size_t index = first_step == 0 ? 0 : first_step - 1;
  return std::min(index, step_count - 1);
}

std::uint32_t parse_wizard_step(std::string_view text) {
  // std::from_chars accepts no plus sign, so a single one is dropped here; "++3" still fails and
  // gives 1.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "3x", and a number too large for 32 bits arrives
  // as an error. "0" passes as 0, which wizard_first_index treats as the first step.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return 1;
  return value;
}

bool consent_denied(std::string_view value) {
  const std::string_view word = trim_ws(value);
  constexpr std::string_view DENY = "deny";
  // Equal lengths keep the index into DENY in range below. The letters are lowered as ASCII, so
  // the result does not depend on the locale.
  if (word.size() != DENY.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
    if (c != DENY[i]) return false;
  }
  return true;
}

std::string wizard_step_of(std::size_t index, std::size_t step_count) {
  const std::string text = fill_placeholder(tr("wiz.step_of"), "n", std::to_string(index + 1));
  return fill_placeholder(text, "m", std::to_string(step_count));
}

std::string wizard_opened_line(std::size_t index, std::size_t step_count, bool preview) {
  return fmt::format("wizard: opened at step {} of {}{}", index + 1, step_count, preview ? " (preview)" : "");
}

bool wizard_shows_icon(WizardStep step) { return step == WizardStep::Welcome; }

// The views point at string literals and stay valid after the return. Values without a case of
// their own fall through to the empty pair.
WizardPlainGlyph wizard_plain_glyph(WizardStep step) {
  switch (step) {
    case WizardStep::Balls: return {u"\u25CF", u"o"};
    case WizardStep::Weather: return {u"\u2601", u"*"};
    case WizardStep::Login: return {u"\u25B6", u">"};
    case WizardStep::Done: return {u"\u2713", u"OK"};
    case WizardStep::Welcome: break;
  }
  return {u"", u""};
}

std::u16string wizard_tile_text(WizardStep step, bool symbol_font, bool plain_drawable) {
  const char16_t code = wizard_step_info(step).glyph;
  if (code == 0) return {};
  if (symbol_font) return std::u16string(1, code);
  const WizardPlainGlyph plain = wizard_plain_glyph(step);
  return std::u16string(plain_drawable ? plain.symbol : plain.letters);
}

WizardPress wizard_continue(WizardStep step, bool preview, bool location_off) {
  WizardPress p;
  switch (step) {
    case WizardStep::Welcome:
    case WizardStep::Balls: p.next = true; break;
    case WizardStep::Weather:
      p.next = true;
      // A preview leaves the change at None and does not ask for the location settings even with
      // location_off; it still moves on, so the whole run can be looked at without writing
      // anything.
      if (preview) {
        p.line = "wizard: (preview) would turn Auto on";
      } else {
        p.change = WizardChange::WeatherAuto;
        p.open_location_settings = location_off;
        if (!location_off) p.line = "wizard: Auto on";
      }
      break;
    case WizardStep::Login:
      p.next = true;
      if (preview) {
        p.line = "wizard: (preview) would start with Windows";
      } else {
        p.change = WizardChange::Autostart;
      }
      break;
    case WizardStep::Done: p.close = true; break;
  }
  return p;
}

WizardPress wizard_not_now(WizardStep step) {
  WizardPress p;
  // The button's id is also the one Escape sends, so a press can arrive on a step that hides the
  // button. The empty press returned then neither moves nor closes the wizard.
  if (!wizard_step_info(step).not_now) return p;
  p.line = "wizard: not now";
  p.next = true;
  return p;
}

std::string wizard_location_settings_line(std::intptr_t result) {
  return result > 32 ? std::string("wizard: Auto on, opened location settings")
                     : fmt::format("wizard: Auto on, can't open location settings: {}", result);
}

std::string_view wizard_autostart_line(bool autostart_on) {
  return autostart_on ? "wizard: start with Windows on" : "wizard: start with Windows still off";
}

std::optional<std::size_t> wizard_next_index(std::size_t current, std::size_t step_count) {
  // Adding on the left avoids step_count - 1, which would wrap for an empty list; an empty list
  // gives no next index.
  if (current + 1 >= step_count) return std::nullopt;
  return current + 1;
}

WizardClose wizard_close(bool preview) {
  WizardClose c;
  if (!preview) {
    c.store_welcomed = true;
    c.line = "wizard: closed, welcomed=1";
  }
  return c;
}

WizardShow wizard_show(bool preview, bool fade, bool screenshot) {
  // The first value is activate, the second foreground. A screenshot with a fade gives true and
  // false: activated, but not brought to the foreground.
  return {!(preview && !fade && screenshot), !screenshot};
}

WizardTexts wizard_texts(bool location_off) {
  WizardTexts t;
  // The arrays are filled by step value, including Login when the list leaves it out, so the same
  // texts serve any list.
  for (std::size_t i = 0; i < WIZARD_STEP_KINDS; ++i) {
    const auto step = static_cast<WizardStep>(i);
    const WizardStepInfo& info = wizard_step_info(step);
    t.title[i] = tr(info.title);
    t.body[i] = tr(info.body);
    const std::string_view note = wizard_note_key(step, location_off);
    if (!note.empty()) t.note[i] = tr(note);
    t.continue_text[i] = tr(info.continue_key);
  }
  t.not_now = tr("wiz.not_now");
  return t;
}

std::int32_t wizard_text_height(const WizardTexts& texts, std::uint32_t dpi, WizardMeasure& measure) {
  // The floor of 96 also keeps the division by d below from dividing by zero.
  const std::uint32_t d = std::max<std::uint32_t>(dpi, 96);
  const std::int32_t width = px(WIZARD_TEXT_WIDTH, d);
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < WIZARD_STEP_KINDS; ++i) {
    std::int64_t bottom = measure.text_height(WizardFont::Title, texts.title[i], width) + px(WIZARD_TITLE_TOP, d) +
                          px(TITLE_GAP, d) + measure.text_height(WizardFont::Body, texts.body[i], width);
    // Login's texts count even when the step is skipped, so the height does not depend on the
    // autostart setting.
    if (has_note(static_cast<WizardStep>(i))) {
      bottom += px(NOTE_GAP, d) + measure.text_height(WizardFont::Note, texts.note[i], width);
    }
    largest = std::max(largest, bottom);
  }
  // Adding d - 1 rounds up, so that no text is cut by a fraction. At 144 DPI, 551 pixels give 368
  // DIP and the result is 388; 553 pixels give 369 and the result is 389, so the two branches meet
  // without a jump.
  const auto v = static_cast<std::int32_t>((largest * 96 + d - 1) / d);
  return v >= TEXT_HEIGHT_FROM ? v + TEXT_HEIGHT_ROOM : WIZARD_TEXT_HEIGHT_MIN;
}

WizardSize wizard_client_size(std::int32_t text_height, std::uint32_t dpi) {
  return {px(WIZARD_CLIENT_WIDTH, dpi), px(text_height + WINDOW_ROOM, dpi)};
}

std::vector<WizardPlacement> wizard_page_layout(const WizardTexts& texts, WizardStep step, std::size_t step_count,
                                                std::int32_t text_height, std::uint32_t dpi, WizardMeasure& measure) {
  const std::uint32_t d = std::max<std::uint32_t>(dpi, 96);
  const std::size_t i = std::min(index_of(step), WIZARD_STEP_KINDS - 1);
  const std::int32_t client = px(WIZARD_CLIENT_WIDTH, d);
  const std::int32_t left = px(WIZARD_TEXT_LEFT, d);
  const std::int32_t width = px(WIZARD_TEXT_WIDTH, d);
  const auto centred = [client](std::int32_t w) { return (client - w) / 2; };

  std::vector<WizardPlacement> out;
  const std::int32_t title_h = measure.text_height(WizardFont::Title, texts.title[i], width);
  const std::int32_t title_top = px(WIZARD_TITLE_TOP, d);
  out.push_back({WIZARD_TITLE, true, left, title_top, width, title_h + 2});
  // The title's 2 spare pixels push the body down, while the body's own 2 lie inside the gap
  // before the note.
  const std::int32_t body_top = title_top + title_h + 2 + px(TITLE_GAP, d);
  const std::int32_t body_h = measure.text_height(WizardFont::Body, texts.body[i], width);
  out.push_back({WIZARD_BODY, true, left, body_top, width, body_h + 2});
  const std::int32_t note_top = body_top + body_h + px(NOTE_GAP, d);
  if (has_note(step)) {
    out.push_back({WIZARD_NOTE, true, left, note_top, width,
                   measure.text_height(WizardFont::Note, texts.note[i], width) + 2});
  } else {
    // A hidden note still gets its entry, so the caller can hide the control that an earlier step
    // showed.
    out.push_back({WIZARD_NOTE, false, left, note_top, width, 0});
  }
  // In DIP, a text 200 wide needs 248 and gets the minimum of 266; one 240 wide gets 288.
  const std::int32_t continue_w = std::max(
      measure.text_width(WizardFont::Button, texts.continue_text[i]) + px(CONTINUE_ROOM, d), px(CONTINUE_MIN_WIDTH, d));
  // Relative to text_height, Continue spans -3 to 39, Not now 43 to 75 and the dots 82 to 96. A
  // change to one height or offset must keep these ranges apart.
  out.push_back({WIZARD_CONTINUE, true, centred(continue_w), px(text_height - 3, d), continue_w,
                 px(CONTINUE_HEIGHT, d)});
  const std::int32_t not_now_w = measure.text_width(WizardFont::Body, texts.not_now) + px(NOT_NOW_ROOM, d);
  out.push_back({WIZARD_NOT_NOW, wizard_step_info(step).not_now, centred(not_now_w), px(text_height + 43, d),
                 not_now_w, px(NOT_NOW_HEIGHT, d)});
  // The width follows the list's length: 90 DIP for five steps, 72 for four. It is scaled as one
  // product, so rounding does not add up per dot.
  const std::int32_t dots_w = px(DOT_PITCH * static_cast<std::int32_t>(step_count), d);
  out.push_back({WIZARD_DOTS, true, centred(dots_w), px(text_height + 82, d), dots_w, px(DOTS_HEIGHT, d)});
  return out;
}

WizardPoint wizard_centred(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                           std::int32_t width, std::int32_t height) {
  // The 64-bit difference can't overflow on extreme coordinates. A 560 wide window in an area from
  // 0 to 1920 lands at 680; in an area 500 wide the free space is -60, counts as 0 and leaves the
  // window at the left edge.
  const std::int64_t free_w = static_cast<std::int64_t>(right) - left - width;
  const std::int64_t free_h = static_cast<std::int64_t>(bottom) - top - height;
  return {static_cast<std::int32_t>(left + std::max<std::int64_t>(0, free_w) / 2),
          static_cast<std::int32_t>(top + std::max<std::int64_t>(0, free_h) / 2)};
}

}  // namespace korvel
