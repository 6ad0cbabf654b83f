// The settings window's layout as a pure function: from the window's DPI, the measured font
// sizes and the texts of the controls, one vertical flow of rows per page, with the rows that
// apply, and a client area as tall as the tallest page. The window measures with its font and
// applies the placements (settings_window_win.cpp); the tests measure with a fake.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// A length given at 96 DPI, at the window's DPI: (length × dpi + 48) / 96.
constexpr std::int32_t scale_px(std::int32_t length, std::uint32_t dpi) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(length) * dpi + 48) / 96);
}

// The layout's lengths at 96 DPI.
constexpr std::int32_t SETTINGS_LEFT = 28;    // L, the content column's left edge
constexpr std::int32_t SETTINGS_RIGHT = 512;  // R, its right edge
constexpr std::int32_t SETTINGS_CLIENT_WIDTH = 540;
constexpr std::int32_t SETTINGS_LIST_DROPPED = 240;  // a list's height with its items dropped down

// The controls' texts and their sizes in the window font, in pixels at the window's DPI.
class TextMeasure {
 public:
  // The caption or current text of a control (empty for none).
  virtual std::string_view text(std::uint16_t id) = 0;
  // The single-line width of the text.
  virtual std::int32_t text_width(std::string_view text) = 0;
  // The height of the text word-wrapped to the width, at least 1.
  virtual std::int32_t wrapped_height(std::string_view text, std::int32_t width) = 0;

 protected:
  ~TextMeasure() = default;
};

// Which optional rows the layout shows, as layout_conditions (settings_view.h) decides them.
struct LayoutConditions {
  bool auto_rows = false;     // A: Auto is on (or the screenshot mode shows everything)
  bool city_rows = false;     // C: A and the place is a typed city, taken as it stands
  bool searching = false;     // S: the city search runs (the marquee flag)
  bool gpu_note = false;      // G: the processor draws because the graphics card failed
  bool reports_note = false;  // N: the crash-reports box differs from its state at the first opening
};

struct LayoutInput {
  std::uint32_t dpi = 96;
  std::int32_t font_height = 16;    // H: the text metrics' height of the window font
  std::int32_t check_width = 13;    // B: SM_CXMENUCHECK at the DPI
  std::int32_t list_closed = 24;    // the closed height of a drop-down list
  std::int32_t tab_display_top = 25;  // the tab control's display area top for 0,0 .. 540,300
  std::uint32_t page = 0;           // the current page, 0 to 2
  LayoutConditions when;
  // The texts note 900 can hold, so that its row keeps one height whichever shows.
  std::span<const std::string> type_notes;
};

struct ControlPlacement {
  std::uint16_t id = 0;
  bool shown = false;
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // client coordinates
  friend bool operator==(const ControlPlacement&, const ControlPlacement&) = default;
};

struct SettingsLayout {
  std::vector<ControlPlacement> placements;  // every control but the tab, shown rows first in row order
  std::vector<std::int32_t> separators;      // the tops of the current page's separator lines
  std::int32_t client_width = 0;
  std::int32_t client_height = 0;            // the tallest page's height
  std::int32_t page_heights[3] = {0, 0, 0};
};

SettingsLayout settings_layout_of(const LayoutInput& in, TextMeasure& measure);

// The placements to apply after `before`: a shown control placed as before and a hidden
// control hidden before are left alone; an empty `before` applies everything.
std::vector<ControlPlacement> placements_to_apply(std::span<const ControlPlacement> before,
                                                  std::span<const ControlPlacement> after);

}  // namespace korvel
