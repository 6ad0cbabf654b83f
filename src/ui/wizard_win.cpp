/*
 * Runs the single wizard window of a thread, from creation to its last message. open_wizard makes
 * the window and its controls, fills STATE, then calls layout for fonts and size and page for
 * texts, placement and picture; page relies on what layout left in the state, so the order
 * matters. Clicks reach apply_press, which carries out the step's change and then moves on through
 * next_step or ends in close_wizard. While a handler runs, in_use sends most nested messages to
 * the default procedure, and WM_NCDESTROY empties STATE.
 */
#include "ui/wizard_win.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/i18n.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text_win.h"
#include "core/window_queries_win.h"
#include "ui/autostart.h"
#include "ui/dialog_focus_win.h"
#include "ui/settings_layout.h"
#include "ui/settings_window_win.h"
#include "ui/ui_services.h"
#include "ui/wizard.h"
#include "ui/wizard_draw.h"
#include "weather/weather_state.h"

namespace korvel {
namespace {

constexpr const wchar_t* WIZARD_CLASS = L"KorvelWizard";
// No sizing frame and no maximise box, so the size stays the one layout computes. WS_CLIPCHILDREN
// keeps the picture from being painted over the controls, which is why page invalidates them one
// by one.
constexpr DWORD WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// Lets the dialog manager's keyboard navigation reach the child controls.
constexpr DWORD WINDOW_EX_STYLE = WS_EX_CONTROLPARENT;
constexpr DWORD FADE_EX_STYLE = WS_EX_LAYERED | WS_EX_TOPMOST;
// A provisional spot that decides the monitor: layout reads the window's DPI and centres it on the
// monitor it finds it on.
constexpr int FIRST_OFFSET = 40;  // into the work area under the cursor, before the layout
constexpr int FIRST_SIZE = 300;
// Timer 7 keeps the snow falling while the user moves the window (a modal loop).
constexpr UINT_PTR MOVE_TIMER = 7;
constexpr UINT MOVE_TIMER_MS = 15;
constexpr RECT FALLBACK_WORK_AREA{0, 0, 1280, 800};
constexpr const wchar_t* CONSENT_KEY =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location";
constexpr const wchar_t* CONSENT_KEY_NON_PACKAGED =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location\\NonPackaged";
// In bytes, so 64 UTF-16 units with the terminator.
constexpr DWORD CONSENT_BUFFER_BYTES = 128;
constexpr const wchar_t* GLYPH_FACE = L"Segoe MDL2 Assets";
constexpr const wchar_t* FALLBACK_FACE = L"Segoe UI";

// Everything that lives as long as the window. Resetting STATE releases the fonts, the icon and
// the picture together.
struct WizardState {
  std::vector<WizardStep> steps;
  // Must stay below steps.size(), since current_step indexes with it unless the list is empty.
  std::size_t current = 0;
  HWND window = nullptr;
  // Made at the window's DPI by the layout, which makes them anew at a DPI change.
  UniqueFont title_font, body_font, note_font, button_font, glyph_font;
  UniqueIcon icon;
  bool glyph_font_found = false;  // the symbol font exists; else the plain glyphs in the message face
  // The rendered client area. page replaces it together with the two sizes below, and blit needs
  // them to match when it reads the rows.
  std::vector<std::uint32_t> picture;
  std::int32_t picture_width = 1, picture_height = 1;
  std::uint32_t dpi = 96;
  std::int32_t text_height = WIZARD_TEXT_HEIGHT_MIN;
  bool preview = false, location_off = false, high_contrast = false;
  bool in_use = false;  // a handler runs; a message arriving now gets the default
  UiServices* services = nullptr;  // the opener's; outlives the window
  HWND kept_focus = nullptr;       // the focused button when the window was last deactivated
};

// Present exactly while the wizard is open. Being thread-local, it is seen only on the thread that
// opened the window, which is also where the window's messages arrive.
thread_local std::optional<WizardState> STATE;

// Marks the state in use for one handler. The handler may destroy the window, which empties
// the state, so the end looks the state up again.
class InUse {
 public:
  // A flag and not a count: an inner guard would clear it while the outer handler still runs.
  // Callers therefore test in_use before they make one.
  explicit InUse(WizardState& s) { s.in_use = true; }
  ~InUse() {
    if (STATE) STATE->in_use = false;
  }
  InUse(const InUse&) = delete;
  InUse& operator=(const InUse&) = delete;
};

std::int32_t px(std::int32_t v, std::uint32_t dpi) { return scale_px(v, dpi); }

// An empty list reads as Welcome instead of indexing past its end.
WizardStep current_step(const WizardState& s) { return s.steps.empty() ? WizardStep::Welcome : s.steps[s.current]; }

Color sys_colour(int index) {
  const COLORREF c = GetSysColor(index);
  return Color{1, GetRValue(c), GetGValue(c), GetBValue(c)};
}

COLORREF colorref(Color c) { return RGB(c.r, c.g, c.b); }

// Asked anew at each drawing, so a changed colour scheme needs no stored copy to be refreshed.
WizardSystemColours system_colours() {
  WizardSystemColours c;
  c.window = sys_colour(COLOR_WINDOW);
  c.window_text = sys_colour(COLOR_WINDOWTEXT);
  c.gray_text = sys_colour(COLOR_GRAYTEXT);
  c.highlight = sys_colour(COLOR_HIGHLIGHT);
  c.highlight_text = sys_colour(COLOR_HIGHLIGHTTEXT);
  c.hot_light = sys_colour(COLOR_HOTLIGHT);
  return c;
}

// The consent store's Value under the three places, in order; a value that cannot be read as a
// string in 128 bytes is skipped.
bool read_location_off() {
  struct Place {
    HKEY root;
    const wchar_t* key;
  };
  for (const Place p : {Place{HKEY_LOCAL_MACHINE, CONSENT_KEY}, Place{HKEY_CURRENT_USER, CONSENT_KEY},
                        Place{HKEY_CURRENT_USER, CONSENT_KEY_NON_PACKAGED}}) {
    wchar_t buf[CONSENT_BUFFER_BYTES / sizeof(wchar_t)] = {};
    // Set again for each place, because RegGetValueW overwrites it with the size it found.
    DWORD size = CONSENT_BUFFER_BYTES;
    // The flag refuses other value types, and a string too long for the buffer fails as well; both
    // move on to the next place.
    if (RegGetValueW(p.root, p.key, L"Value", RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) continue;
    // The size comes back in bytes and counts the terminator: a four-letter word gives 10 bytes, 5
    // units, and 4 after the stripping below.
    const std::size_t units = std::min<std::size_t>(size / sizeof(wchar_t), std::size(buf));
    std::u16string_view text(reinterpret_cast<const char16_t*>(buf), units);
    while (!text.empty() && text.back() == u'\0') text.remove_suffix(1);
    // One denial in any of the three places is enough; a different value in an earlier place does
    // not stop the search.
    if (consent_denied(narrow(text))) return true;
  }
  return false;
}

// Takes the base by value, so one LOGFONTW can serve several sizes and weights.
UniqueFont derived_font(LOGFONTW base, std::uint32_t dpi, std::int32_t dip, LONG weight) {
  // Negative asks for the character height; a positive value would mean the cell height, with the
  // internal leading in it.
  base.lfHeight = -px(dip, dpi);
  base.lfWidth = 0;
  base.lfWeight = weight;
  base.lfQuality = CLEARTYPE_QUALITY;
  return UniqueFont(CreateFontIndirectW(&base));
}

// The face the system really chose for a font.
std::wstring face_of(HFONT font) {
  const ScreenDc dc;
  const SelectedObject selected(dc.get(), font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc.get(), LF_FACESIZE, face);
  return face;
}

bool font_has(HDC dc, std::u16string_view text) {
  const std::u16string z(text);  // GetGlyphIndicesW reads a terminated string
  const int n = static_cast<int>(z.size());
  // One spare element keeps the buffer non-empty for an empty text.
  std::vector<WORD> glyphs(static_cast<std::size_t>(n) + 1, 0);
  if (GetGlyphIndicesW(dc, reinterpret_cast<const wchar_t*>(z.c_str()), n, glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
    return false;
  }
  // GGI_MARK_NONEXISTING_GLYPHS writes 0xFFFF for a character the font lacks, so one such entry
  // means the text cannot be drawn whole.
  return std::none_of(glyphs.begin(), glyphs.begin() + n, [](WORD g) { return g == 0xFFFF; });
}

// The font already selected into the device context is the message face's when the symbol
// font is missing, so that is the face asked about the plain character.
std::u16string glyph_text(HDC dc, const WizardState& s, WizardStep step) {
  // The font is asked only when the symbol font is missing; with it present the plain character is
  // not needed.
  const bool plain_drawable = !s.glyph_font_found && font_has(dc, wizard_plain_glyph(step).symbol);
  return wizard_tile_text(step, s.glyph_font_found, plain_drawable);
}

// Lets the wizard's layout functions measure text with the very fonts the controls use. It holds a
// device context, so callers keep it in a short scope and make it only after layout has created
// the fonts.
class GdiMeasure final : public WizardMeasure {
 public:
  GdiMeasure(HWND window, const WizardState& s)
      : dc_(window),
        fonts_{s.title_font.get(), s.body_font.get(), s.note_font.get(), s.button_font.get()},
        restore_(dc_.get(), s.body_font.get()) {}
  GdiMeasure(const GdiMeasure&) = delete;
  GdiMeasure& operator=(const GdiMeasure&) = delete;

  std::int32_t text_height(WizardFont font, std::string_view text, std::int32_t width) override {
    select(font);
    const std::u16string w = wide(text);
    RECT r{0, 0, width, 0};
    // DT_CALCRECT draws nothing; it keeps the width and moves the bottom down to fit the wrapped
    // lines. The wrapping flags are those print_into draws with, so both break lines alike.
    DrawTextW(dc_.get(), wchars(w), static_cast<int>(w.size() - 1), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX | DT_EDITCONTROL);
    // An empty text still gets a height of 1.
    return std::max<std::int32_t>(r.bottom - r.top, 1);
  }
  std::int32_t text_width(WizardFont font, std::string_view text) override {
    select(font);
    const std::u16string w = wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc_.get(), wchars(w), static_cast<int>(w.size() - 1), &size);
    return size.cx;
  }

 private:
  // The fonts change within the scope; the context's own is selected back at its end.
  void select(WizardFont font) { SelectObject(dc_.get(), fonts_[static_cast<int>(font)]); }
  WindowDc dc_;
  // Indexed by the value of WizardFont, so the constructor's order of title, body, note, button
  // has to follow that enumeration.
  HFONT fonts_[4] = {};
  // Declared after dc_ and so destroyed before it: the original font is selected back while the
  // context still exists.
  SelectedObject restore_;
};

bool register_class(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = wizard_wnd_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system brush, owned by Windows and not to be deleted.
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.lpszClassName = WIZARD_CLASS;
  // A second registration fails harmlessly: the class is there.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The controls start empty and 10 × 10 at the corner; layout gives them their fonts, page their
// texts, places and visibility. The order of creation is also the tab order, so Continue comes
// before Not now.
void create_controls(HWND window, HINSTANCE instance) {
  struct Child {
    std::uint16_t id;
    const wchar_t* cls;
    DWORD style;
  };
  constexpr DWORD TEXT_STYLE = SS_CENTER | SS_NOPREFIX;
  for (const Child c : {Child{WIZARD_TITLE, L"STATIC", TEXT_STYLE}, Child{WIZARD_BODY, L"STATIC", TEXT_STYLE},
                        Child{WIZARD_NOTE, L"STATIC", TEXT_STYLE},
                        Child{WIZARD_CONTINUE, L"BUTTON", BS_OWNERDRAW | WS_TABSTOP},
                        Child{WIZARD_NOT_NOW, L"BUTTON", BS_OWNERDRAW | WS_TABSTOP},
                        Child{WIZARD_DOTS, L"STATIC", SS_OWNERDRAW}}) {
    // For a child window the menu parameter carries the control's id, by which item finds it
    // again.
    CreateWindowExW(0, c.cls, L"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 10, 10, window,
                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(c.id)), instance, nullptr);
  }
}

HWND item(const WizardState& s, std::uint16_t id) { return GetDlgItem(s.window, id); }

void focus_continue(const WizardState& s) { SetFocus(item(s, WIZARD_CONTINUE)); }

// Makes all that depends on the DPI: fonts, icon, text height and the window's outer size. It
// neither places the controls nor renders the picture, so page has to follow. Without a position
// the window is centred on its monitor.
void layout(WizardState& s, std::optional<POINT> position) {
  const HWND window = s.window;
  // GetDpiForWindow returns 0 when it fails, and the max turns that into 96.
  const std::uint32_t d = std::max<std::uint32_t>(GetDpiForWindow(window), 96);
  s.dpi = d;
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof(ncm);
  LOGFONTW base{};
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0, d)) {
    base = ncm.lfMessageFont;
  } else {
    wcscpy_s(base.lfFaceName, FALLBACK_FACE);
  }
  // The controls still hold the former font handles until the WM_SETFONT loop below, so nothing
  // should draw between here and there.
  s.title_font = derived_font(base, d, 26, 600);
  s.body_font = derived_font(base, d, 15, FW_NORMAL);
  s.note_font = derived_font(base, d, 13, FW_NORMAL);
  s.button_font = derived_font(base, d, 15, 600);
  LOGFONTW glyph{};
  glyph.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(glyph.lfFaceName, GLYPH_FACE);
  s.glyph_font = derived_font(glyph, d, 38, FW_NORMAL);
  // Creating a font succeeds even for a face that is not installed, because Windows substitutes
  // another, so only the name of the face really selected tells whether the symbol font exists.
  s.glyph_font_found = _wcsicmp(face_of(s.glyph_font.get()).c_str(), GLYPH_FACE) == 0;
  if (!s.glyph_font_found) {
    // The system substitutes some other face whose private-use characters are boxes.
    s.glyph_font = derived_font(base, d, 38, FW_NORMAL);
  }
  const int icon_size = px(WIZARD_ICON_SIZE, d);
  // Loaded at the exact pixel size it is drawn at, so DrawIconEx does not have to stretch it.
  s.icon.reset(static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, icon_size, icon_size, 0)));
  for (const auto& [id, font] :
       {std::pair{WIZARD_TITLE, s.title_font.get()}, std::pair{WIZARD_BODY, s.body_font.get()},
        std::pair{WIZARD_NOTE, s.note_font.get()}, std::pair{WIZARD_CONTINUE, s.button_font.get()},
        std::pair{WIZARD_NOT_NOW, s.body_font.get()}, std::pair{WIZARD_DOTS, s.note_font.get()}}) {
    // FALSE asks for no redraw, as page invalidates the controls later. Not now takes the body
    // font, the same choice draw_button makes.
    SendMessageW(item(s, id), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }

  const WizardTexts texts = wizard_texts(s.location_off);
  {
    GdiMeasure measure(window, s);
    // Measured from the whole set of texts, not the shown step, and page does not resize the
    // window, so moving between steps keeps its size.
    s.text_height = wizard_text_height(texts, d, measure);
  }
  const WizardSize client = wizard_client_size(s.text_height, d);
  RECT r{0, 0, client.width, client.height};
  // Grows the client size to the outer size with caption and borders. The style bits are read from
  // the window because a fade adds some. Left and top become negative, hence the differences
  // below.
  AdjustWindowRectExForDpi(&r, WINDOW_STYLE, FALSE, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), d);
  const std::int32_t ww = r.right - r.left, wh = r.bottom - r.top;
  POINT at{};
  if (position) {
    at = *position;
  } else {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    const RECT work = GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi) ? mi.rcWork
                                                                                                 : FALLBACK_WORK_AREA;
    const WizardPoint p = wizard_centred(work.left, work.top, work.right, work.bottom, ww, wh);
    at = {p.x, p.y};
  }
  // Neither activates nor raises the window, so a DPI change does not take the focus from another
  // program.
  SetWindowPos(window, nullptr, at.x, at.y, ww, wh, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Brings the whole window to the current step: texts, placement, picture. It uses the fonts, DPI
// and text height layout stored, and reads high contrast and colours afresh, so calling it again
// is also how the window follows a changed theme.
void page(WizardState& s) {
  const WizardStep step = current_step(s);
  // The step's own value indexes the texts, not its position in the list, which may leave steps
  // out.
  const std::size_t i = static_cast<std::size_t>(step);
  const WizardTexts texts = wizard_texts(s.location_off);
  set_window_text(item(s, WIZARD_TITLE), texts.title[i]);
  set_window_text(item(s, WIZARD_BODY), texts.body[i]);
  set_window_text(item(s, WIZARD_NOTE), texts.note[i]);
  set_window_text(item(s, WIZARD_CONTINUE), texts.continue_text[i]);
  set_window_text(item(s, WIZARD_NOT_NOW), texts.not_now);
  // draw_dots never paints this text; it is just the control's window text.
  set_window_text(item(s, WIZARD_DOTS), wizard_step_of(s.current, s.steps.size()));
  std::vector<WizardPlacement> placements;
  {
    GdiMeasure measure(s.window, s);
    placements = wizard_page_layout(texts, step, s.steps.size(), s.text_height, s.dpi, measure);
  }
  // A control the step does not use is hidden but stays alive, so a later step can show it again.
  for (const WizardPlacement& p : placements) {
    const HWND c = item(s, p.id);
    SetWindowPos(c, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(c, p.shown ? SW_SHOWNA : SW_HIDE);
  }

  RECT client{};
  GetClientRect(s.window, &client);
  HeaderInput in;
  // At least one pixel each way, as the renderer and the stored sizes expect.
  in.width = std::max<std::int32_t>(client.right - client.left, 1);
  in.height = std::max<std::int32_t>(client.bottom - client.top, 1);
  in.scale = static_cast<float>(s.dpi) / 96.0f;
  in.text_height = s.text_height;
  in.current = s.current;
  in.steps = s.steps.size();
  in.tile = !wizard_shows_icon(step);
  s.high_contrast = high_contrast_on();
  in.high_contrast = s.high_contrast;
  in.window = sys_colour(COLOR_WINDOW);
  in.gray_text = sys_colour(COLOR_GRAYTEXT);
  // The costly drawing happens here, once per page; WM_PAINT and the dots merely copy from the
  // result.
  s.picture = render_header_picture(in);
  s.picture_width = in.width;
  s.picture_height = in.height;
  InvalidateRect(s.window, nullptr, TRUE);
  for (const std::uint16_t id : {WIZARD_TITLE, WIZARD_BODY, WIZARD_NOTE, WIZARD_CONTINUE, WIZARD_NOT_NOW, WIZARD_DOTS}) {
    // Invalidating the parent does not reach its children, because the parent clips them out.
    InvalidateRect(item(s, id), nullptr, TRUE);
  }
}

// On the last step there is no next index and the call changes nothing.
void next_step(WizardState& s) {
  const std::optional<std::size_t> next = wizard_next_index(s.current, s.steps.size());
  if (!next) return;
  s.current = *next;
  page(s);
  // After page, which may have hidden the button that had the focus; Continue is then the default
  // again.
  focus_continue(s);
}

// Copies a w × h piece of the picture without scaling. With height 560, src_y 474 and h 6 the
// source row passed on is 560 − 474 − 6 = 80, counted from the bottom. The sizes become unsigned,
// so w and h must not be negative.
void blit(HDC dc, const std::uint32_t* px, std::int32_t width, std::int32_t height, int x, int y, int src_x,
          int src_y, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // SetDIBitsToDevice counts the source's rows from the bottom even for a top-down bitmap.
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), src_x, height - src_y - h, 0,
                    static_cast<UINT>(height), px, &bi, DIB_RGB_COLORS);
}

// Draws the picture first and then the one thing it lacks, the program icon or the step's glyph,
// which GDI draws on top.
void paint_into(HDC dc, const WizardState& s) {
  if (!s.picture.empty()) {
    blit(dc, s.picture.data(), s.picture_width, s.picture_height, 0, 0, 0, 0, s.picture_width, s.picture_height);
  }
  const WizardStep step = current_step(s);
  const std::uint32_t d = s.dpi;
  if (wizard_shows_icon(step)) {
    // Without a loaded icon the picture alone is shown.
    if (s.icon == nullptr) return;
    const int size = px(WIZARD_ICON_SIZE, d);
    const int x = (px(WIZARD_CLIENT_WIDTH, d) - size) / 2;
    // Centres the icon on the tile's box, which starts at 54 and is 92 high. At 96 DPI an icon of
    // 128 would start at 54 − (128 − 92) / 2 = 36.
    const int y = px(54, d) - (size - px(92, d)) / 2;
    DrawIconEx(dc, x, y, s.icon.get(), size, size, 0, nullptr, DI_NORMAL);
    return;
  }
  // Selected before glyph_text runs, because that function asks the font in the context which
  // characters it has.
  const SelectedObject font(dc, s.glyph_font.get());
  const std::u16string glyph = glyph_text(dc, s, step);
  SetTextColor(dc, colorref(wizard_glyph_colour(step, s.high_contrast, system_colours())));
  // Otherwise the text would put a solid box over the tile.
  SetBkMode(dc, TRANSPARENT);
  RECT r{px(234, d), px(54, d), px(234, d) + px(92, d), px(146, d)};
  DrawTextW(dc, wchars(glyph), static_cast<int>(glyph.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The dots are part of the picture, so the control just copies the piece that lies beneath it and
// blends in without a seam.
void draw_dots(const WizardState& s, const DRAWITEMSTRUCT& di) {
  POINT origin{0, 0};
  // The control's top left corner in the parent's client area, which is also its place in the
  // picture.
  MapWindowPoints(di.hwndItem, s.window, &origin, 1);
  const int w = di.rcItem.right - di.rcItem.left, h = di.rcItem.bottom - di.rcItem.top;
  // Cut to what the picture holds, since the control may reach past its right or bottom edge; the
  // test below drops a piece that is empty or starts outside.
  const int cw = std::min<int>(w, s.picture_width - origin.x);
  const int ch = std::min<int>(h, s.picture_height - origin.y);
  if (origin.x < 0 || origin.y < 0 || cw <= 0 || ch <= 0 || s.picture.empty()) return;
  blit(di.hDC, s.picture.data(), s.picture_width, s.picture_height, di.rcItem.left, di.rcItem.top, origin.x, origin.y,
       cw, ch);
}

// Paints the whole button, background included, at rcItem's own corner. That lets it serve both
// WM_DRAWITEM, with the control's context, and print_into, with the parent's.
void draw_button(const WizardState& s, const DRAWITEMSTRUCT& di) {
  const int w = di.rcItem.right - di.rcItem.left, h = di.rcItem.bottom - di.rcItem.top;
  if (w <= 0 || h <= 0) return;
  const bool filled = di.CtlID == WIZARD_CONTINUE;
  // ODS_NOFOCUSRECT is set while Windows hides the keyboard cues, and the outline then stays away
  // although the button has the focus.
  const bool focused = (di.itemState & ODS_FOCUS) != 0 && (di.itemState & ODS_NOFOCUSRECT) == 0;
  const WizardSystemColours sys = system_colours();
  const WizardButtonColours colours =
      wizard_button_colours(filled, (di.itemState & ODS_SELECTED) != 0, (di.itemState & ODS_DISABLED) != 0,
                            s.high_contrast, sys);
  const std::vector<std::uint32_t> px = button_pixels(w, h, static_cast<float>(s.dpi) / 96.0f, sys.window, filled,
                                                      colours.fill, focused, sys.window_text);
  blit(di.hDC, px.data(), w, h, di.rcItem.left, di.rcItem.top, 0, 0, w, h);
  const std::u16string label = window_text_utf16(di.hwndItem);
  // Has to agree with the fonts layout sends to the controls, as the page is measured with those.
  const SelectedObject font(di.hDC, filled ? s.button_font.get() : s.body_font.get());
  SetTextColor(di.hDC, colorref(colours.text));
  SetBkMode(di.hDC, TRANSPARENT);
  RECT r = di.rcItem;
  DrawTextW(di.hDC, wchars(label), static_cast<int>(label.size()), &r,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Shared by WM_CTLCOLORSTATIC and print_into, so a printed text has the colour it has on screen.
COLORREF static_text_colour(const WizardState& s, int id) {
  return colorref(wizard_text_colour(static_cast<std::uint16_t>(id), s.high_contrast, system_colours()));
}

// The window with its controls drawn into a device context, for PrintWindow's WM_PRINTCLIENT:
// some systems draw no child controls into it, so the texts and buttons are drawn here as the
// controls draw them. The dots are in the picture already.
void print_into(HDC dc, const WizardState& s) {
  paint_into(dc, s);
  for (const std::uint16_t id : {WIZARD_TITLE, WIZARD_BODY, WIZARD_NOTE, WIZARD_CONTINUE, WIZARD_NOT_NOW}) {
    const HWND c = item(s, id);
    // Hidden controls keep their last place and must not appear in the print.
    if (c == nullptr || !IsWindowVisible(c)) continue;
    RECT r{};
    GetWindowRect(c, &r);
    // From screen to client coordinates; the count of 2 converts both corners of the rectangle in
    // one call.
    MapWindowPoints(nullptr, s.window, reinterpret_cast<POINT*>(&r), 2);
    if (id == WIZARD_CONTINUE || id == WIZARD_NOT_NOW) {
      DRAWITEMSTRUCT di{};
      di.CtlType = ODT_BUTTON;
      di.CtlID = id;
      di.itemAction = ODA_DRAWENTIRE;
      // There is no system-made item state here, so the focus is looked up and the pressed and
      // disabled bits are left unset.
      di.itemState = GetFocus() == c ? ODS_FOCUS : 0;
      di.hwndItem = c;
      di.hDC = dc;
      di.rcItem = r;
      draw_button(s, di);
      continue;
    }
    const std::u16string text = window_text_utf16(c);
    const HFONT shown = id == WIZARD_TITLE ? s.title_font.get() : id == WIZARD_BODY ? s.body_font.get() : s.note_font.get();
    const SelectedObject font(dc, shown);
    SetTextColor(dc, static_text_colour(s, id));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, wchars(text), static_cast<int>(text.size()), &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  }
}

// Ends the intro, stores and logs what wizard_close decided, and destroys the window last. The
// button clicks that end the wizard and WM_CLOSE both come through here.
void close_wizard(WizardState& s) {
  const WizardClose close = wizard_close(s.preview);
  if (s.services->end_intro != nullptr) s.services->end_intro(close.intro_end_reason);
  if (close.store_welcomed) settings_set("welcomed", "1");
  if (!close.line.empty()) log_line(close.line);
  // WM_NCDESTROY arrives within this call and empties STATE, so `s` is gone when it returns and
  // neither this function nor its callers may touch it again.
  DestroyWindow(s.window);
}

// Carries out a decision in a fixed order: the change, its log line, the next step, the close.
// Closing has to be last, since the state does not survive it.
void apply_press(WizardState& s, const WizardPress& press) {
  switch (press.change) {
    case WizardChange::None: break;
    case WizardChange::WeatherAuto:
      set_weather_auto(s.services->weather, true);
      settings_refresh();
      if (press.open_location_settings) {
        // The result is checked: the location settings may not open (no such page).
        const auto open = s.services->open_location_settings;
        // The opener may supply its own function; without one the system's settings page is
        // opened.
        const std::intptr_t r = open != nullptr ? open() : open_location_settings();
        log_line(wizard_location_settings_line(r));
      }
      break;
    case WizardChange::Autostart:
      set_autostart(true);
      settings_refresh();
      // What the registry holds now, not what was asked.
      log_line(wizard_autostart_line(autostart_enabled()));
      break;
  }
  if (!press.line.empty()) log_line(press.line);
  if (press.next) next_step(s);
  if (press.close) close_wizard(s);
}

// These two only fetch the decision for the step; all effects are in apply_press.
void on_continue(WizardState& s) { apply_press(s, wizard_continue(current_step(s), s.preview, s.location_off)); }

void on_not_now(WizardState& s) { apply_press(s, wizard_not_now(current_step(s))); }

}  // namespace

std::intptr_t open_location_settings() {
  // The HINSTANCE is no real handle: a value above 32 means success, a smaller one is an error
  // code, so it is passed on as a number.
  return reinterpret_cast<std::intptr_t>(
      ShellExecuteW(nullptr, L"open", L"ms-settings:privacy-location", nullptr, nullptr, SW_SHOWNORMAL));
}

// Returns true with the window's handle, or false with null when it could not be created. The
// address of `services` is stored, so the object has to outlive the window.
WizardOpen open_wizard(UiServices& services, std::uint32_t first_step, bool preview, bool fade) {
  // A second call brings the open window to the front and ignores its arguments, so a running
  // wizard keeps its step and mode.
  if (STATE) {
    if (IsIconic(STATE->window)) ShowWindow(STATE->window, SW_RESTORE);
    SetForegroundWindow(STATE->window);
    return {true, STATE->window};
  }
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The result is not needed: without a class the CreateWindowExW below fails and is reported
  // there.
  register_class(instance);
  POINT cursor{};
  RECT work{0, 0, 0, 0};
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  // If either call fails the work area stays zero and the window starts at (40, 40).
  if (GetCursorPos(&cursor) && GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi)) {
    work = mi.rcWork;
  }
  const DWORD ex_style = WINDOW_EX_STYLE | (fade ? FADE_EX_STYLE : 0);
  const HWND window = CreateWindowExW(ex_style, WIZARD_CLASS, L"Korvel", WINDOW_STYLE, work.left + FIRST_OFFSET,
                                      work.top + FIRST_OFFSET, FIRST_SIZE, FIRST_SIZE, nullptr, nullptr, instance,
                                      nullptr);
  if (window == nullptr) {
    log_line(fmt::format("wizard: CreateWindowExW failed: {}", GetLastError()));
    // No close_wizard will follow to end the intro, so it is ended here.
    if (services.end_intro != nullptr) services.end_intro("no wizard window");
    return {false, nullptr};
  }
  // Starts fully transparent. This function does not raise the alpha, so the fade itself is up to
  // the caller.
  if (fade) SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);
  create_controls(window, instance);

  // Filled apart and moved into STATE once the window exists. Until then the window procedure
  // finds no state and gives the messages of creation to the default.
  WizardState s;
  s.steps = wizard_steps(autostart_enabled(), preview);
  s.current = wizard_first_index(first_step, s.steps.size());
  s.window = window;
  s.preview = preview;
  s.location_off = read_location_off();
  s.high_contrast = high_contrast_on();
  s.services = &services;
  STATE = std::move(s);
  {
    // The scope ends before ShowWindow, so the first paint finds the state free and draws the
    // picture.
    InUse busy(*STATE);
    layout(*STATE, std::nullopt);
    page(*STATE);
  }
  const WizardShow show = wizard_show(preview, fade, services.screenshot);
  ShowWindow(window, show.activate ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (show.foreground) {
    SetForegroundWindow(window);
    focus_continue(*STATE);
  }
  log_line(wizard_opened_line(STATE->current, STATE->steps.size(), preview));
  return {true, window};
}

// Meant for the message loop, before a message is dispatched: true says it has been dealt with.
// While a handler runs nothing is filtered.
bool wizard_filter_message(MSG& msg) {
  if (!STATE || STATE->in_use) return false;
  // Owner-drawn buttons never tell the dialog manager that they are push buttons, so it would
  // send Enter to IDOK (Continue) even from a focused "Not now". Enter presses the focused
  // button, as it does in every dialog; anywhere else it stays with the default, Continue.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    const HWND focus = GetFocus();
    for (const std::uint16_t id : {WIZARD_CONTINUE, WIZARD_NOT_NOW}) {
      const HWND button = item(*STATE, id);
      // A hidden or disabled button can still have the focus; Enter must not press it.
      if (focus != nullptr && focus == button && IsWindowVisible(button) && IsWindowEnabled(button)) {
        // Sends what a click sends. The press may close the wizard, so STATE is not used again
        // after it.
        SendMessageW(STATE->window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return true;
      }
    }
  }
  return IsDialogMessageW(STATE->window, &msg) != 0;
}

std::optional<HWND> wizard_window() {
  if (!STATE) return std::nullopt;
  return STATE->window;
}

// Changes the flag alone, which is why it needs no in_use test; texts that depend on it change
// when the layout or page is next made.
void set_wizard_location_off(bool off) {
  if (STATE) STATE->location_off = off;
}

// Dropped without a sign when the wizard is closed or a handler is running. The controls and the
// picture keep their old state until wizard_page is called as well.
void wizard_layout(std::optional<POINT> position) {
  if (!STATE || STATE->in_use) return;
  InUse busy(*STATE);
  layout(*STATE, position);
}

void wizard_page() {
  if (!STATE || STATE->in_use) return;
  InUse busy(*STATE);
  page(*STATE);
}

void wizard_next_step() {
  if (!STATE || STATE->in_use) return;
  InUse busy(*STATE);
  next_step(*STATE);
}

LRESULT CALLBACK wizard_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCDESTROY) {
    // The window's last message, when its children are already destroyed and no control uses the
    // fonts any more. It is tested before in_use because close_wizard destroys the window from
    // inside a handler.
    if (STATE && STATE->window == window) STATE.reset();
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // The focus is kept and given back also while a handler runs: a window a handler opens (the
  // location settings) takes the activation.
  if (message == WM_ACTIVATE && STATE && STATE->window == window && dialog_activate(window, wparam, STATE->kept_focus)) {
    return 0;
  }
  // Covers the time before STATE is filled as well as messages that a running handler causes, such
  // as those from SetWindowPos in layout.
  if (!STATE || STATE->window != window || STATE->in_use) return DefWindowProcW(window, message, wparam, lparam);
  WizardState& s = *STATE;
  switch (message) {
    // The picture covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      const PaintDc dc(window);
      InUse busy(s);
      paint_into(dc.get(), s);
      return 0;
    }
    case WM_PRINTCLIENT: {
      InUse busy(s);
      print_into(reinterpret_cast<HDC>(wparam), s);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      const HDC dc = reinterpret_cast<HDC>(wparam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      SetTextColor(dc, static_text_colour(s, id));
      // Text background and returned brush are the same window colour, so the control shows no box
      // around its letters. The brush belongs to the system.
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_DRAWITEM: {
      const auto& di = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      InUse busy(s);
      if (di.CtlID == WIZARD_DOTS) {
        draw_dots(s, di);
      } else if (di.CtlID == WIZARD_CONTINUE || di.CtlID == WIZARD_NOT_NOW) {
        draw_button(s, di);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      // BN_CLICKED is 0, so the WM_COMMAND the dialog manager sends for Enter passes as a click
      // too.
      if (HIWORD(wparam) != BN_CLICKED) break;
      InUse busy(s);
      // Either call may end the wizard, so `s` is not used after it.
      if (LOWORD(wparam) == WIZARD_CONTINUE) on_continue(s);
      else if (LOWORD(wparam) == WIZARD_NOT_NOW) on_not_now(s);
      return 0;
    }
    // Handled here because the default would destroy the window without ending the intro or
    // storing anything.
    case WM_CLOSE: {
      InUse busy(s);
      close_wizard(s);
      return 0;
    }
    case WM_ENTERSIZEMOVE: SetTimer(window, MOVE_TIMER, MOVE_TIMER_MS, nullptr); return 0;
    case WM_EXITSIZEMOVE: KillTimer(window, MOVE_TIMER); return 0;
    case WM_TIMER:
      // No InUse guard here, so what the frame pump does can still reach the wizard's public
      // functions.
      if (wparam == MOVE_TIMER && s.services->pump_frame != nullptr) {
        s.services->pump_frame();
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // Only the corner is taken from the suggestion; layout works out the size from the texts
      // measured at the new DPI.
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      InUse busy(s);
      layout(s, POINT{suggested.left, suggested.top});
      page(s);
      return 0;
    }
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE: {
      {
        // The guard ends before the default procedure runs, so messages sent from there are
        // handled as usual. The fonts are not remade, as page alone picks up colours and high
        // contrast.
        InUse busy(s);
        page(s);
      }
      return DefWindowProcW(window, message, wparam, lparam);
    }
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace korvel
