// The wizard's own look, drawn by the program's CPU rasteriser: the header picture (a winter
// sky with flakes and snowy hills whose near layer runs into the window's background, the white
// tile behind the step's glyph, the step dots) and the pixels of the owner-drawn buttons. The
// picture depends only on its inputs, so the same size, DPI and step give the same pixels.
// Pixels are premultiplied BGRA words (alpha in bits 24-31, then red, green, blue), rows top
// first, as a 32-bit top-down DIB takes them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/color.h"
#include "core/geometry.h"
#include "draw/draw.h"
#include "ui/wizard.h"

namespace korvel {

inline constexpr Color WIZARD_ACCENT{1, 11, 111, 214};
inline constexpr Color WIZARD_ACCENT_PRESSED{1, 10, 91, 176};
inline constexpr Color WIZARD_DISABLED{1, 160, 160, 160};
inline constexpr Color WIZARD_DONE_GREEN{1, 16, 124, 16};
inline constexpr Color WIZARD_INACTIVE_DOT{1, 196, 196, 196};
inline constexpr Color WIZARD_HILLS{1, 220, 235, 250};
inline constexpr Color WIZARD_BODY_TEXT{1, 85, 85, 85};
inline constexpr Color WIZARD_NOTE_TEXT{1, 112, 112, 112};

// The tile behind the glyph, in DIP: its box and corner radius.
inline constexpr float WIZARD_TILE_LEFT = 234, WIZARD_TILE_TOP = 54, WIZARD_TILE_RIGHT = 326,
                       WIZARD_TILE_BOTTOM = 146, WIZARD_TILE_RADIUS = 22;

// A number in [0, 1) from a key and a salt: the splitmix64 finaliser of (k × 0xC2B2AE3D27D4EB4F)
// xor salt, its top 24 bits as a fraction.
float picture_hash(std::uint64_t k, std::uint64_t salt);

// A rounded rectangle as two crossing FillRects and four corner Ellipses, opaque; the radius is
// clamped to half the width and half the height.
void push_rounded_rect(DrawList& list, float l, float t, float r, float b, float radius, Color colour);

struct HeaderInput {
  std::int32_t width = 1;   // the client size in pixels, each at least 1
  std::int32_t height = 1;
  float scale = 1;          // the window's DPI / 96
  std::int32_t text_height = 388;  // DIP
  std::size_t current = 0;  // the shown step's index in the list
  std::size_t steps = 5;    // the number of steps
  bool tile = true;         // every step but Welcome shows the white tile
  bool high_contrast = false;
  Color window{1, 255, 255, 255};     // COLOR_WINDOW
  Color gray_text{1, 109, 109, 109};  // COLOR_GRAYTEXT, the inactive dots in high contrast
};

// The picture of the whole client area, width × height words.
std::vector<std::uint32_t> render_header_picture(const HeaderInput& in);

// The flakes of the sky: three layers of sprites, leaving out the column of the tile.
void push_header_flakes(DrawList& list, std::int32_t width, std::int32_t sky_rows, float n);

// The rows of sky: min(height, 180 DIP rounded).
std::int32_t header_sky_rows(std::int32_t height, float scale);

// The centre of each step dot, and their radius, 3 DIP.
std::vector<Vec2> wizard_dot_centres(std::int32_t width, float scale, std::int32_t text_height, std::size_t steps);

// An owner-drawn button's background, width × height words: the window colour, a focus outline
// 2 DIP wide with rounded corners when focused, a filled rounded body inset by 3 DIP when filled.
std::vector<std::uint32_t> button_pixels(std::int32_t width, std::int32_t height, float scale, Color window,
                                         bool filled, Color fill, bool focused, Color focus);

// ---- Colours ----

// The system colours the wizard follows in high contrast and for its window, read when drawing.
struct WizardSystemColours {
  Color window{1, 255, 255, 255};          // COLOR_WINDOW
  Color window_text{1, 0, 0, 0};           // COLOR_WINDOWTEXT
  Color gray_text{1, 109, 109, 109};       // COLOR_GRAYTEXT
  Color highlight{1, 0, 120, 215};         // COLOR_HIGHLIGHT
  Color highlight_text{1, 255, 255, 255};  // COLOR_HIGHLIGHTTEXT
  Color hot_light{1, 0, 102, 204};         // COLOR_HOTLIGHT
};

// The tile glyph's colour: green on Done, the accent elsewhere, the window text in high contrast.
Color wizard_glyph_colour(WizardStep step, bool high_contrast, const WizardSystemColours& sys);

// A static control's text colour by its id: the body and the note in their greys (the gray
// text in high contrast), everything else in the window text.
Color wizard_text_colour(std::uint16_t id, bool high_contrast, const WizardSystemColours& sys);

// An owner-drawn button's body and label. Continue is filled: white on the accent, darker while
// pressed, grey while disabled; Not now is the accent's text alone. High contrast takes the
// highlight for the body, its text for Continue and the hot-light for Not now.
struct WizardButtonColours {
  Color fill;
  Color text;
};
WizardButtonColours wizard_button_colours(bool filled, bool selected, bool disabled, bool high_contrast,
                                          const WizardSystemColours& sys);

}  // namespace korvel
