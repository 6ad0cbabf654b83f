// The first-run wizard's decisions, apart from its window: which steps it shows, the texts and
// the header of each step, what its buttons do and which step follows, what closing it stores,
// whether Windows keeps location access from desktop apps, and the layout of its controls at
// the window's DPI from measured text sizes. wizard_win.cpp gathers the inputs from the system
// and applies the results; the tests measure with a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The values are the steps' numbers in the full list of five.
enum class WizardStep : std::uint8_t {
  Welcome = 0,
  Balls = 1,
  Weather = 2,
  Login = 3,
  Done = 4,
};
inline constexpr std::size_t WIZARD_STEP_KINDS = 5;

// The controls' ids; 1 and 2 are IDOK and IDCANCEL, so that Enter and Escape reach them.
inline constexpr std::uint16_t WIZARD_TITLE = 201;
inline constexpr std::uint16_t WIZARD_BODY = 202;
inline constexpr std::uint16_t WIZARD_NOTE = 203;
inline constexpr std::uint16_t WIZARD_CONTINUE = 1;
inline constexpr std::uint16_t WIZARD_NOT_NOW = 2;
inline constexpr std::uint16_t WIZARD_DOTS = 204;

// The layout's lengths in DIP.
inline constexpr std::int32_t WIZARD_CLIENT_WIDTH = 560;
inline constexpr std::int32_t WIZARD_TEXT_WIDTH = 440;
inline constexpr std::int32_t WIZARD_TEXT_LEFT = 60;
inline constexpr std::int32_t WIZARD_TITLE_TOP = 200;
inline constexpr std::int32_t WIZARD_TEXT_HEIGHT_MIN = 388;  // text_height before the first layout
inline constexpr std::int32_t WIZARD_ICON_SIZE = 114;

// What one step shows: translation keys (an empty note key: no note) and its tile glyph.
struct WizardStepInfo {
  std::string_view title;
  std::string_view body;
  std::string_view note;          // the note; for Weather the one while location access is on
  std::string_view continue_key;  // the Continue button's text
  char16_t glyph = 0;             // code point in the glyph font; 0 on Welcome (the icon instead)
  bool not_now = false;           // the step offers something and shows "Not now"
};

const WizardStepInfo& wizard_step_info(WizardStep step);

// The note's key for the step, with the location-off text on Weather; empty for no note.
std::string_view wizard_note_key(WizardStep step, bool location_off);

// Welcome, Balls, Weather, Login (only while the program does not start with Windows, or in a
// preview), Done.
std::vector<WizardStep> wizard_steps(bool autostart_on, bool preview);

// The index shown for a step number counted from 1: 0 counts as 1, past the end the last.
std::size_t wizard_first_index(std::uint32_t first_step, std::size_t step_count);

// A step number as the command line gives it: an unsigned decimal with an optional leading
// "+"; nothing, a lone sign or anything else gives 1.
std::uint32_t parse_wizard_step(std::string_view text);

// Whether a consent-store value keeps location from desktop apps: "Deny" in any letter case,
// white space at both ends ignored.
bool consent_denied(std::string_view value);

// "Step {n} of {m}" with the step's number from 1 and the number of steps.
std::string wizard_step_of(std::size_t index, std::size_t step_count);

// "wizard: opened at step {} of {}{}".
std::string wizard_opened_line(std::size_t index, std::size_t step_count, bool preview);

// Welcome shows the program icon above its texts; every other step its glyph on a tile.
bool wizard_shows_icon(WizardStep step);

// The tile's text without the symbol font: a plain character of the message face, or letters
// where that face lacks it too; empty on Welcome.
struct WizardPlainGlyph {
  std::u16string_view symbol;
  std::u16string_view letters;
};
WizardPlainGlyph wizard_plain_glyph(WizardStep step);

// The tile's text: the step's glyph while the symbol font exists, else the plain character when
// the message face can draw it (plain_drawable), else the letters; empty on Welcome.
std::u16string wizard_tile_text(WizardStep step, bool symbol_font, bool plain_drawable);

// ---- What the buttons do ----

// What a press writes: nothing, Auto weather on, or the program's start with Windows.
enum class WizardChange : std::uint8_t { None, WeatherAuto, Autostart };

// What a press of Continue or Not now asks of the window, in this order: the change (with the
// settings window refreshed after it), the line, then the next step or the wizard's close.
struct WizardPress {
  WizardChange change = WizardChange::None;
  // With WeatherAuto: location access is off, so the Windows location settings open; their
  // outcome's line comes from wizard_location_settings_line.
  bool open_location_settings = false;
  // Logged after the change; empty for none. Autostart's comes from wizard_autostart_line.
  std::string_view line;
  bool next = false;   // moves to the next step
  bool close = false;  // closes the wizard (wizard_close)
};

// Continue on the step: Welcome and Balls move on, Weather turns Auto on and Login the start with
// Windows (a preview only says it would) before moving on, Done closes.
WizardPress wizard_continue(WizardStep step, bool preview, bool location_off);

// Not now on the step: moves on where the step offers something, else nothing.
WizardPress wizard_not_now(WizardStep step);

// "wizard: Auto on, opened location settings" for a ShellExecuteW result above 32, else
// "wizard: Auto on, can't open location settings: {result}".
std::string wizard_location_settings_line(std::intptr_t result);

// What the registry holds after the write: "wizard: start with Windows on" or "… still off".
std::string_view wizard_autostart_line(bool autostart_on);

// The index after `current` in a list of `step_count` steps; none on the last.
std::optional<std::size_t> wizard_next_index(std::size_t current, std::size_t step_count);

// Closing the wizard, by Done or by the window's close: the running intro ends with the
// reason, and outside a preview welcomed=1 is stored and logged.
struct WizardClose {
  std::string_view intro_end_reason = "wizard closed";
  bool store_welcomed = false;
  std::string_view line;  // empty for none
};
WizardClose wizard_close(bool preview);

// How a new wizard window is shown: activated, and brought to the foreground with the focus on
// Continue. The screenshot mode (--wizard-shot=) leaves the foreground alone, and its preview
// without a fade is shown without activating.
struct WizardShow {
  bool activate = true;
  bool foreground = true;
};
WizardShow wizard_show(bool preview, bool fade, bool screenshot);

// ---- Layout ----

enum class WizardFont : std::uint8_t { Title, Body, Note, Button };

// Text sizes in the wizard's fonts, in pixels at the window's DPI.
class WizardMeasure {
 public:
  // The height of the text word-wrapped and centred in a box of the width, at least 1.
  virtual std::int32_t text_height(WizardFont font, std::string_view text, std::int32_t width) = 0;
  // The single-line width of the text.
  virtual std::int32_t text_width(WizardFont font, std::string_view text) = 0;

 protected:
  ~WizardMeasure() = default;
};

// The translated texts of every step, whichever steps the list holds.
struct WizardTexts {
  std::string title[WIZARD_STEP_KINDS];
  std::string body[WIZARD_STEP_KINDS];
  std::string note[WIZARD_STEP_KINDS];  // empty where the step has no note
  std::string continue_text[WIZARD_STEP_KINDS];
  std::string not_now;
};

// Every text through tr, the notes as location access is.
WizardTexts wizard_texts(bool location_off);

// text_height in DIP: the largest bottom of any step's texts (title, body and note stacked
// from the title's top), rounded up to DIP; 20 more than that from 369 on, else 388.
std::int32_t wizard_text_height(const WizardTexts& texts, std::uint32_t dpi, WizardMeasure& measure);

// The client size in pixels: 560 × (text_height + 112) DIP.
struct WizardSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
WizardSize wizard_client_size(std::int32_t text_height, std::uint32_t dpi);

struct WizardPlacement {
  std::uint16_t id = 0;
  bool shown = false;
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // client pixels
  friend bool operator==(const WizardPlacement&, const WizardPlacement&) = default;
};

// The six controls of one step, in the order title, body, note, Continue, Not now, dots.
std::vector<WizardPlacement> wizard_page_layout(const WizardTexts& texts, WizardStep step, std::size_t step_count,
                                                std::int32_t text_height, std::uint32_t dpi, WizardMeasure& measure);

// The window's top-left corner that centres a window of the size in the work area (left, top,
// right, bottom); a window larger than the area keeps to its top-left corner.
struct WizardPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
WizardPoint wizard_centred(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                           std::int32_t width, std::int32_t height);

}  // namespace korvel
