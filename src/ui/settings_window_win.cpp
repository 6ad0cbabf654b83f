#include "ui/settings_window_win.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/i18n.h"
#include "core/log.h"
#include "core/text_win.h"
#include "core/window_queries_win.h"
#include "tree/tree_config.h"
#include "ui/autostart.h"
#include "ui/dialog_focus_win.h"
#include "ui/settings_commands.h"
#include "ui/settings_controls.h"
#include "ui/settings_layout.h"
#include "ui/settings_state.h"
#include "ui/settings_view.h"
#include "ui/task_dialog_win.h"
#include "ui/tree_edit.h"
#include "ui/window_snapshot_win.h"
#include "update/update_notices.h"
#include "weather/weather_state.h"
#include "ui/shell_state.h"
#include "ui/ui_flags.h"

namespace korvel {
namespace {

using C = SettingsControl;

constexpr const wchar_t* SETTINGS_CLASS = L"KorvelSettings";
constexpr DWORD WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_CONTROLPARENT;
// The window is made this size this far into the work area, then sized by the layout.
constexpr int FIRST_SIZE = 200;
constexpr int FIRST_OFFSET = 40;
// Timer 1 keeps frames running inside the window's modal loops.
constexpr UINT_PTR FRAME_TIMER = 1;
constexpr UINT FRAME_TIMER_MS = 10;
constexpr UINT MARQUEE_MS = 30;
// The language question's buttons.
constexpr int RESTART_BUTTON = 1000;
constexpr int LATER_BUTTON = 1001;
constexpr COLORREF SEPARATOR_COLOUR = RGB(227, 227, 227);
constexpr COLORREF NOTE_COLOUR = RGB(92, 92, 92);

thread_local std::optional<SettingsWindow> WINDOW;

// What the open window owns at its DPI, its font lent out by its record (SettingsWindow::font):
// made with the window, made anew at a DPI change, dropped with it.
struct DpiResources {
  UniqueFont font;  // the message font at the window's DPI
  UniqueIcon big_icon;
  UniqueIcon small_icon;
};
thread_local DpiResources OWNED;

// The screenshot mode's picture of the language question, handed to the dialog's callback.
struct PromptShot {
  std::filesystem::path path;
  std::optional<bool> written;  // whether the picture was written; nothing until it was tried
};

HWND child(HWND window, C id) { return GetDlgItem(window, id_of(id)); }

HFONT make_font(UINT dpi) {
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof(ncm);
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0, dpi)) {
    return CreateFontIndirectW(&ncm.lfMessageFont);
  }
  LOGFONTW lf{};
  lf.lfHeight = -static_cast<LONG>((12 * dpi + 48) / 96);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, L"Segoe UI");
  return CreateFontIndirectW(&lf);
}

HICON load_icon(UINT dpi, bool big) {
  const int w = GetSystemMetricsForDpi(big ? SM_CXICON : SM_CXSMICON, dpi);
  const int h = GetSystemMetricsForDpi(big ? SM_CYICON : SM_CYSMICON, dpi);
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, w, h, 0));
}

// The cue banner, the marquee bar and the task dialog need common controls 6, which the
// program's manifest asks for; the initialisation is looked up so that its absence is no error.
void init_common_controls() {
  HMODULE comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (comctl == nullptr) return;
  using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
  if (init == nullptr) return;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
  init(&icc);
}

LRESULT CALLBACK tab_subclass(HWND tab, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR);

// ---- Creation ----

struct ChildClass {
  const wchar_t* name;
  DWORD style;
  DWORD ex_style;
};

ChildClass class_of(ControlKind kind) {
  switch (kind) {
    case ControlKind::Tab: return {WC_TABCONTROLW, WS_CLIPSIBLINGS | WS_TABSTOP, 0};
    case ControlKind::Check: return {L"BUTTON", BS_AUTOCHECKBOX | BS_MULTILINE | WS_GROUP | WS_TABSTOP, 0};
    case ControlKind::FirstRadio: return {L"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0};
    case ControlKind::Radio: return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case ControlKind::Push: return {L"BUTTON", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 0};
    // WS_GROUP ends the radio group before it, so the arrow keys go round the buttons alone.
    case ControlKind::Label:
    case ControlKind::Note: return {L"STATIC", SS_NOPREFIX | WS_GROUP, 0};
    case ControlKind::List: return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP, 0};
    case ControlKind::Edit: return {L"EDIT", ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Progress: return {PROGRESS_CLASSW, PBS_MARQUEE, 0};
  }
  return {L"STATIC", 0, 0};
}

void create_controls(HWND window, HINSTANCE instance, std::uint32_t page) {
  for (const ControlSpec& spec : settings_controls()) {
    const ChildClass cls = class_of(spec.kind);
    const std::u16string caption = spec.caption.empty() ? std::u16string() : wide(tr(spec.caption));
    // Not checked: a control that could not be made is skipped by everything later.
    const HWND c = CreateWindowExW(cls.ex_style, cls.name, spec.caption.empty() ? L"" : wchars(caption),
                                   WS_CHILD | cls.style, 0, 0, 0, 0, window,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id_of(spec.id))), instance, nullptr);
    if (c == nullptr) continue;
    if (spec.kind == ControlKind::Tab) {
      for (std::size_t i = 0; i < spec.items.size(); ++i) {
        std::u16string text = wide(item_text(spec, i));
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = reinterpret_cast<wchar_t*>(text.data());
        SendMessageW(c, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      }
      SendMessageW(c, TCM_SETCURSEL, std::min<std::uint32_t>(page, 2), 0);
      SetWindowSubclass(c, tab_subclass, 1, 0);
    } else if (spec.kind == ControlKind::List) {
      for (std::size_t i = 0; i < spec.items.size(); ++i) {
        const std::u16string text = wide(item_text(spec, i));
        SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wchars(text)));
      }
    } else if (spec.id == C::City) {
      const std::u16string hint = wide(tr("set.city_hint"));
      // FALSE: the hint goes away while the box has the focus.
      SendMessageW(c, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(wchars(hint)));
    }
  }
}

void set_font_everywhere(HWND window, HFONT font) {
  for (const ControlSpec& spec : settings_controls()) {
    if (const HWND c = child(window, spec.id)) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

// The font and icons at the DPI, the icons set on the window; the record lends them.
DpiResources dpi_resources(SettingsWindow& w, UINT dpi) {
  DpiResources made{UniqueFont(make_font(dpi)), UniqueIcon(load_icon(dpi, true)), UniqueIcon(load_icon(dpi, false))};
  w.dpi = dpi;
  w.font = made.font.get();
  if (made.big_icon != nullptr) SendMessageW(w.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made.big_icon.get()));
  if (made.small_icon != nullptr) {
    SendMessageW(w.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made.small_icon.get()));
  }
  return made;
}

bool register_class(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = settings_wnd_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.lpszClassName = SETTINGS_CLASS;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    log_line(fmt::format("settings: RegisterClassExW failed: {}", GetLastError()));
    return false;
  }
  return true;
}

// ---- Layout ----

// Measures with the window font in a device context of the window.
class GdiMeasure final : public TextMeasure {
 public:
  GdiMeasure(HWND window, HFONT font) : window_(window), dc_(window), font_(dc_.get(), font) {}
  GdiMeasure(const GdiMeasure&) = delete;
  GdiMeasure& operator=(const GdiMeasure&) = delete;

  std::int32_t font_height() {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_.get(), &tm);
    return tm.tmHeight;
  }

  std::string_view text(std::uint16_t id) override {
    auto it = texts_.find(id);
    if (it == texts_.end()) it = texts_.emplace(id, window_text(GetDlgItem(window_, id))).first;
    return it->second;
  }
  std::int32_t text_width(std::string_view t) override {
    const std::u16string w = wide(t);
    SIZE size{};
    GetTextExtentPoint32W(dc_.get(), wchars(w), static_cast<int>(w.size() - 1), &size);
    return size.cx;
  }
  std::int32_t wrapped_height(std::string_view t, std::int32_t width) override {
    const std::u16string w = wide(t);
    RECT r{0, 0, width, 0};
    DrawTextW(dc_.get(), wchars(w), static_cast<int>(w.size() - 1), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    return std::max<std::int32_t>(r.bottom - r.top, 1);
  }

 private:
  HWND window_;
  WindowDc dc_;
  SelectedObject font_;
  std::map<std::uint16_t, std::string> texts_;
};

bool checked(HWND control) { return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::vector<std::string> type_note_texts() {
  std::vector<std::string> t;
  for (const std::string_view k : {"type.dry_powder.desc", "type.fresh.desc", "type.settled.desc",
                                   "type.wet_sticky.desc", "type.icy.desc", "set.type_auto"}) {
    t.emplace_back(tr(k));
  }
  return t;
}

// A child's rectangle in the client coordinates of its window.
RECT client_rect_in(HWND window, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void resize_to_client(const SettingsWindow& w, std::int32_t width, std::int32_t height, bool separators_changed) {
  RECT want{0, 0, width, height};
  AdjustWindowRectExForDpi(&want, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE, w.dpi);
  RECT have{};
  GetWindowRect(w.window, &have);
  const int ww = want.right - want.left;
  const int wh = want.bottom - want.top;
  if (ww != have.right - have.left || wh != have.bottom - have.top) {
    SetWindowPos(w.window, nullptr, 0, 0, ww, wh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(w.window, nullptr, TRUE);
  } else if (separators_changed) {
    InvalidateRect(w.window, nullptr, TRUE);
    InvalidateRect(GetDlgItem(w.window, id_of(SettingsControl::Tab)), nullptr, TRUE);
  }
}

// ---- Refresh ----

// The control the user works in: the focused one, or, while the window is inactive, the one
// that gets the focus back when it is activated again.
HWND control_in_hand(const SettingsWindow& w) {
  if (const HWND focus = focused_control(w.window)) return focus;
  return still_child(w.window, w.kept_focus);
}

ControlState read_state(HWND window, HWND in_hand, const ControlState& want) {
  ControlState have;
  have.id = want.id;
  const HWND c = GetDlgItem(window, want.id);
  if (c == nullptr) return want;  // a missing control is left alone
  const bool list = find_control(want.id)->kind == ControlKind::List;
  if (want.check >= 0) have.check = checked(c) ? 1 : 0;
  // A waiting list with the focus (also while the window is inactive) is in the user's hands
  // as a dropped-down one is: the arrow keys' step is not put back before it counts.
  if (list) {
    have.dropped = SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0) != 0 || (list_choice_waits(want.id) && in_hand == c);
  }
  if (want.selection >= 0) have.selection = static_cast<std::int16_t>(SendMessageW(c, CB_GETCURSEL, 0, 0));
  if (want.enabled >= 0) have.enabled = IsWindowEnabled(c) ? 1 : 0;
  if (want.has_text) {
    have.has_text = true;
    have.text = window_text(c);
  }
  return have;
}

void apply(HWND window, const ControlOp& op) {
  const HWND c = GetDlgItem(window, op.id);
  switch (op.kind) {
    case ControlOpKind::Check: SendMessageW(c, BM_SETCHECK, op.value ? BST_CHECKED : BST_UNCHECKED, 0); break;
    case ControlOpKind::Select: SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(op.value), 0); break;
    case ControlOpKind::Enable: EnableWindow(c, op.value != 0); break;
    case ControlOpKind::Text: set_window_text(c, op.text); break;
  }
}

// The place list holds its third item, "Custom", exactly while the tree stands where it was
// dragged; it is never changed while it is dropped down.
void sync_place_items(HWND window, std::uint32_t wanted) {
  const HWND list = child(window, C::Place);
  if (list == nullptr || SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) != 0) return;
  const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  if (wanted == 3 && count == 2) {
    const std::u16string text = wide(tr("tree.custom"));
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wchars(text)));
  } else if (wanted == 2 && count == 3) {
    SendMessageW(list, CB_DELETESTRING, 2, 0);
  }
}

UpdateLine update_line(const UpdateHub& update) {
  const UpdateShared s = update_status_snapshot(update);
  return {s.state, s.version};
}

RefreshState refresh_state(const SettingsWindow& w) {
  SettingsReads reads;
  reads.shot_all = w.services->shot.all_rows;
  reads.shot_city = w.services->shot.city;
  reads.lang = ui_language();
  const HWND edit = child(w.window, C::City);
  reads.edit_text = window_text(edit);
  // Typing in the box waits while the user is in another window, as the focus does.
  reads.edit_focused = edit != nullptr && control_in_hand(w) == edit;
  reads.over_fullscreen = SNOW_OVER_FULLSCREEN.load();
  reads.over_maximized = SNOW_OVER_MAXIMIZED.load();
  reads.update = update_line(w.services->update);
  reads.trees = load_trees();
  return gather_state(w.session, weather_view(w.services->weather), ui_flags(), reads);
}

// `focus` is the control that held the focus when the refresh began: by now the refresh may
// have disabled the Find button under it.
void update_marquee(HWND window, SettingsSession& session, bool on, HWND focus) {
  bool& marquee = session.marquee;
  if (on == marquee && !session.layout.due) return;
  if (on && !marquee && focus != nullptr && focus == child(window, C::CityFind)) SetFocus(child(window, C::City));
  SendMessageW(child(window, C::CityProgress), PBM_SETMARQUEE, on ? TRUE : FALSE, MARQUEE_MS);
  marquee = on;
}

// ---- Commands ----

void close_settings_window(HWND window);

// The commands' system part on the open window.
class WindowEffects final : public SettingsEffects {
 public:
  explicit WindowEffects(HWND window)
      : window_(window), wallpaper_(WINDOW ? WINDOW->services->wallpaper : nullptr) {}

  bool ask_restart() override {
    SetTimer(window_, FRAME_TIMER, FRAME_TIMER_MS, nullptr);
    const bool restart = ask_restart_for_language(window_, std::nullopt);
    KillTimer(window_, FRAME_TIMER);
    return restart;
  }
  void start_wallpaper(std::string_view name) override {
    if (wallpaper_ != nullptr) wallpaper_->choose(name);
  }
  void set_autostart(bool on) override { korvel::set_autostart(on); }
  bool autostart_enabled() override { return korvel::autostart_enabled(); }
  std::string city_text() override { return window_text(child(window_, C::City)); }
  void focus_city() override { SetFocus(child(window_, C::City)); }
  void close_window() override { close_settings_window(window_); }
  std::uint16_t system_langid() override { return static_cast<std::uint16_t>(GetUserDefaultUILanguage()); }
  UpdateLine update_status(const UpdateHub& hub) override { return update_line(hub); }
  void request_update_check(UpdateHub& hub) override { start_update_check(hub); }

 private:
  HWND window_;
  WallpaperChoices* wallpaper_;  // the run's, when it gave one
};

void settings_command(HWND window, std::uint16_t id, std::uint16_t code) {
  if (!WINDOW || WINDOW->closing) return;
  const HWND focus = GetFocus();
  // Enter on a list that waits takes its choice, as leaving it does.
  if (id == id_of(C::Ok) && focus != nullptr && list_choice_waits(static_cast<std::uint16_t>(GetDlgCtrlID(focus))) &&
      GetParent(focus) == window) {
    id = static_cast<std::uint16_t>(GetDlgCtrlID(focus));
    code = NOTIFY_CBN_CLOSEUP;
  }
  CommandRead r;
  r.id = id;
  r.code = code;
  if (const HWND c = GetDlgItem(window, id)) {
    const ControlSpec* spec = find_control(id);
    if (spec != nullptr && spec->kind == ControlKind::List) {
      r.selection = std::max<std::int32_t>(static_cast<std::int32_t>(SendMessageW(c, CB_GETCURSEL, 0, 0)), 0);
      r.list_stepping = focus == c && SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0) == 0;
    } else {
      r.checked = checked(c);
    }
  }
  r.city_focused = focus == child(window, C::City) && focus != nullptr;
  // The focus left for another window (the window was deactivated) and comes back to this
  // control: the control was not left. Closing takes what the control holds all the same.
  r.focus_outside = (code == NOTIFY_CBN_KILLFOCUS || code == NOTIFY_EN_KILLFOCUS) && !WINDOW->taking_on_close &&
                    focused_control(window) == nullptr;
  // The screenshot mode's sample query in the box is not the user's typing.
  if (id == id_of(C::City) && !WINDOW->services->shot.all_rows) {
    r.city_typed = clean_text(window_text(child(window, C::City)), 80) != weather_view(WINDOW->services->weather).choice.city;
  }
  const CommandPlan plan = plan_settings_command(r);
  // Esc destroys the window and its record with it: the choices are not touched after that.
  WindowEffects effects(window);
  if (carry_out_settings_command(plan, r, ui_flags(), WINDOW->services->weather, WINDOW->services->update,
                                 WINDOW->session.choices, effects, system_tray_poster())) {
    settings_refresh();
  }
}

// Closing takes what the user left in the window's hands first (a city typed but not looked
// up, a list stepped through but not left), as leaving the control would, then destroys it.
void close_settings_window(HWND window) {
  if (!WINDOW || WINDOW->window != window || WINDOW->closing) {
    DestroyWindow(window);
    return;
  }
  // Also when the window is closed while inactive: the control that would get the focus back.
  const HWND held = control_in_hand(*WINDOW);
  WINDOW->taking_on_close = true;
  if (held != nullptr) {
    const auto id = static_cast<std::uint16_t>(GetDlgCtrlID(held));
    if (list_choice_waits(id)) settings_command(window, id, NOTIFY_CBN_KILLFOCUS);
  }
  if (WINDOW && WINDOW->window == window) settings_command(window, id_of(C::City), NOTIFY_EN_KILLFOCUS);
  if (WINDOW && WINDOW->window == window) WINDOW->closing = true;
  DestroyWindow(window);
}

// A radio group has one Tab stop, on its ticked button, and the arrow keys move inside it. The
// buttons themselves take the stop when they are ticked but do not give it up when the tick
// goes elsewhere by a message, so the refresh puts it in place. A ticked button that cannot
// take the focus (the custom size, which only a drag chooses) leaves the stop to the group's
// first enabled button, which the focus reaches without ticking it; the first button takes it
// while none is ticked or none is enabled.
void place_radio_tab_stops(HWND window) {
  for (const auto& group : {std::pair{C::Light, C::Auto}, std::pair{C::Small, C::CustomSize}}) {
    HWND ticked = nullptr;
    HWND first_enabled = nullptr;
    for (auto id = id_of(group.first); id <= id_of(group.second); ++id) {
      const HWND b = GetDlgItem(window, id);
      if (b == nullptr) continue;
      if (ticked == nullptr && checked(b)) ticked = b;
      if (first_enabled == nullptr && IsWindowEnabled(b)) first_enabled = b;
    }
    HWND stop = ticked != nullptr && IsWindowEnabled(ticked) ? ticked : first_enabled;
    if (stop == nullptr) stop = ticked != nullptr ? ticked : child(window, group.first);
    for (auto id = id_of(group.first); id <= id_of(group.second); ++id) {
      const HWND b = GetDlgItem(window, id);
      if (b == nullptr) continue;
      const LONG_PTR style = GetWindowLongPtrW(b, GWL_STYLE);
      const LONG_PTR want = b == stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
      if (want != style) SetWindowLongPtrW(b, GWL_STYLE, want);
    }
  }
}

// ---- Painting ----

COLORREF text_colour(HWND control) {
  if (!IsWindowEnabled(control)) return GetSysColor(COLOR_GRAYTEXT);
  const int id = GetDlgCtrlID(control);
  if (!is_note_id(static_cast<std::uint16_t>(id))) return GetSysColor(COLOR_WINDOWTEXT);
  return WINDOW && WINDOW->high_contrast ? GetSysColor(COLOR_GRAYTEXT) : NOTE_COLOUR;
}

void paint_separators(HDC dc) {
  if (!WINDOW) return;
  const COLORREF colour = WINDOW->high_contrast ? GetSysColor(COLOR_WINDOWTEXT) : SEPARATOR_COLOUR;
  const UniqueBrush brush(CreateSolidBrush(colour));
  const int l = scale_px(SETTINGS_LEFT, WINDOW->dpi);
  const int r = scale_px(SETTINGS_RIGHT, WINDOW->dpi);
  for (const std::int32_t y : WINDOW->session.separators) {
    const RECT line{l, y, r, y + 1};
    FillRect(dc, &line, brush.get());
  }
}

void paint(HWND window) {
  const PaintDc dc(window);
  paint_separators(dc.get());
}

// The tab control covers the whole client area and paints its page over the window's own
// drawing, so the separator lines are drawn again over the tab control's painting. It stands
// at the client's origin, so the coordinates are the same.
LRESULT CALLBACK tab_subclass(HWND tab, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_NCDESTROY) RemoveWindowSubclass(tab, tab_subclass, 1);
  const LRESULT result = DefSubclassProc(tab, message, wparam, lparam);
  if (message == WM_PAINT) {
    const WindowDc dc(tab);
    paint_separators(dc.get());
  }
  return result;
}

void on_dpi_changed(HWND window, UINT dpi, const RECT& suggested) {
  if (!WINDOW) return;
  {
    // The old font and icons go once the controls and the window hold the new ones.
    const DpiResources old = std::exchange(OWNED, dpi_resources(*WINDOW, dpi));
    set_font_everywhere(window, WINDOW->font);
  }
  SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!WINDOW) return;
  WINDOW->session.placements.clear();
  WINDOW->session.layout.due = true;
  settings_layout(*WINDOW);
}

// The language question's callback in the screenshot mode: at the first timer tick the dialog
// has drawn, so its picture is taken and it is answered with Later.
HRESULT CALLBACK prompt_shot_callback(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
  auto* shot = reinterpret_cast<PromptShot*>(data);
  if (notification == TDN_TIMER && shot != nullptr && !shot->written) {
    shot->written = save_window_png(dialog, shot->path, "prompt");
    SendMessageW(dialog, TDM_CLICK_BUTTON, LATER_BUTTON, 0);
  }
  return S_OK;
}

}  // namespace

std::optional<SettingsWindow> settings_window() { return WINDOW; }

std::optional<HWND> open_settings(POINT at, UiServices& services) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!register_class(instance)) return std::nullopt;
  SettingsSession session;
  session.page = services.settings_page;
  session.choices = load_settings_choices();
  if (!services.reports_at_open) services.reports_at_open = session.choices.reports;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT work = mi.rcWork;
  const std::u16string title = wide(tr("set.title"));
  const HWND window = CreateWindowExW(WINDOW_EX_STYLE, SETTINGS_CLASS, wchars(title), WINDOW_STYLE,
                                      work.left + FIRST_OFFSET, work.top + FIRST_OFFSET, FIRST_SIZE, FIRST_SIZE,
                                      nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    log_line(fmt::format("settings: CreateWindowExW failed: {}", GetLastError()));
    return std::nullopt;
  }
  SettingsWindow w;
  w.window = window;
  w.services = &services;
  w.high_contrast = high_contrast_on();
  OWNED = dpi_resources(w, GetDpiForWindow(window));
  init_common_controls();
  create_controls(window, instance, session.page);
  set_font_everywhere(window, w.font);
  w.session = std::move(session);
  WINDOW = std::move(w);
  settings_refresh();
  RECT r{};
  GetWindowRect(window, &r);
  const int ww = r.right - r.left;
  const int wh = r.bottom - r.top;
  const int x = work.left + std::max(0, static_cast<int>(work.right - work.left) - ww) / 2;
  const int y = work.top + std::max(0, static_cast<int>(work.bottom - work.top) - wh) / 3;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return window;
}

void show_settings_window(UiServices& services) {
  if (WINDOW) {
    if (IsIconic(WINDOW->window)) ShowWindow(WINDOW->window, SW_RESTORE);
    SetForegroundWindow(WINDOW->window);
    return;
  }
  POINT at{};
  GetCursorPos(&at);
  const std::optional<HWND> window = open_settings(at, services);
  if (!window) return;
  ShowWindow(*window, SW_SHOW);
  SetForegroundWindow(*window);
  const std::uint32_t tab = std::min<std::uint32_t>(services.settings_page, 2);
  SetFocus(child(*window, tab == 0 ? C::Snowing : C::Tab));
  log_line(fmt::format("settings: opened on {}", page_word(tab)));
}

void settings_layout(SettingsWindow& w) {
  const HWND window = w.window;
  GdiMeasure measure(window, w.font);
  LayoutInput in;
  in.dpi = w.dpi;
  in.font_height = measure.font_height();
  in.check_width = GetSystemMetricsForDpi(SM_CXMENUCHECK, w.dpi);
  RECT list{};
  GetWindowRect(child(window, C::SnowType), &list);
  in.list_closed = list.bottom - list.top;
  in.page = std::min<std::uint32_t>(w.session.page, 2);
  // The rows the last refresh decided on, as its view saw the program's state.
  const std::optional<bool> reports = w.services->reports_at_open;
  in.when = layout_conditions(w.session.layout.values, reports && checked(child(window, C::Reports)) != *reports);
  const std::vector<std::string> notes = type_note_texts();
  in.type_notes = notes;

  const HWND tab = child(window, C::Tab);
  const int width = scale_px(SETTINGS_CLIENT_WIDTH, w.dpi);
  RECT tab_rect{};
  GetWindowRect(tab, &tab_rect);
  if (tab_rect.right - tab_rect.left != width) {
    SetWindowPos(tab, nullptr, 0, 0, width, std::max<int>(tab_rect.bottom - tab_rect.top, 100),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT display{0, 0, width, scale_px(300, w.dpi)};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  in.tab_display_top = display.top;

  SettingsLayout layout = settings_layout_of(in, measure);
  std::vector<ControlPlacement>& placed = w.session.placements;
  // The controls move one after another, so the old bits a move would copy may already be
  // another control's: each moved control paints itself anew, and where each changed control
  // stood and now stands is drawn again once all have moved, the window's background first.
  std::vector<RECT> stale;
  for (const ControlPlacement& p : placements_to_apply(placed, layout.placements)) {
    const HWND c = GetDlgItem(window, p.id);
    if (c == nullptr) continue;
    if (IsWindowVisible(c)) stale.push_back(client_rect_in(window, c));
    if (p.shown) {
      SetWindowPos(c, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
      ShowWindow(c, SW_SHOWNA);
      stale.push_back(client_rect_in(window, c));
    } else {
      ShowWindow(c, SW_HIDE);
    }
  }
  for (const RECT& r : stale) RedrawWindow(window, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  placed = layout.placements;
  GetWindowRect(tab, &tab_rect);
  if (tab_rect.right - tab_rect.left != width || tab_rect.bottom - tab_rect.top != layout.client_height) {
    SetWindowPos(tab, nullptr, 0, 0, width, layout.client_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!IsWindowVisible(tab)) ShowWindow(tab, SW_SHOWNA);
  std::vector<std::int32_t>& separators = w.session.separators;
  const bool separators_changed = separators != layout.separators;
  separators = layout.separators;
  resize_to_client(w, layout.client_width, layout.client_height, separators_changed);
}

void settings_refresh() {
  if (!WINDOW) return;
  const HWND window = WINDOW->window;
  const HWND focus = focused_control(window);
  const SettingsView view = settings_view(refresh_state(*WINDOW));
  sync_place_items(window, view.place_items);
  std::vector<ControlState> current;
  current.reserve(view.controls.size());
  const HWND in_hand = control_in_hand(*WINDOW);
  for (const ControlState& want : view.controls) current.push_back(read_state(window, in_hand, want));
  std::vector<ControlOp> ops;
  diff_controls(current, view.controls, ops);
  bool watched_text = false;
  for (const ControlOp& op : ops) {
    apply(window, op);
    watched_text = watched_text || (op.kind == ControlOpKind::Text && text_decides_layout(op.id));
  }
  // A control's answer to a change may have closed the window meanwhile.
  if (!WINDOW || WINDOW->window != window) return;
  place_radio_tab_stops(window);
  update_marquee(window, WINDOW->session, view.marquee, focus);
  if (layout_due(WINDOW->session.layout, view.layout, watched_text)) settings_layout(*WINDOW);
  // A control of the page shown that this refresh disabled or hid under the focus hands it on;
  // one of a page just left is the page change's to settle.
  if (!WINDOW || WINDOW->window != window || focus == nullptr) return;
  const ControlSpec* spec = find_control(static_cast<std::uint16_t>(GetDlgCtrlID(focus)));
  const auto page = static_cast<SettingsPage>(std::min<std::uint32_t>(WINDOW->session.page, 2));
  if (spec != nullptr && (spec->page == page || spec->page == SettingsPage::All)) hand_focus_on(window, focus);
}

LRESULT CALLBACK settings_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_ACTIVATE:
      if (WINDOW && WINDOW->window == window && dialog_activate(window, wparam, WINDOW->kept_focus)) return 0;
      break;
    case WM_CLOSE:
      close_settings_window(window);
      return 0;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
      if (WINDOW && WINDOW->window == window) WINDOW->high_contrast = high_contrast_on();
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
      if (hdr != nullptr && hdr->idFrom == id_of(C::Tab) && hdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
        on_tab_changed(window);
      }
      return 0;
    }
    case WM_COMMAND:
      settings_command(window, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_TIMER:
      if (wparam == FRAME_TIMER) {
        if (const auto pump = WINDOW ? WINDOW->services->pump_frame : nullptr) pump();
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, text_colour(reinterpret_cast<HWND>(lparam)));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      SetTimer(window, FRAME_TIMER, FRAME_TIMER_MS, nullptr);
      break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
      KillTimer(window, FRAME_TIMER);
      break;
    case WM_DPICHANGED:
      on_dpi_changed(window, HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_NCDESTROY:
      if (WINDOW && WINDOW->window == window) {
        // The next window opens on this one's page.
        WINDOW->services->settings_page = WINDOW->session.page;
        WINDOW.reset();
        OWNED = {};
      }
      log_line("settings: closed");
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void on_tab_changed(HWND window) {
  const LRESULT sel = SendMessageW(child(window, C::Tab), TCM_GETCURSEL, 0, 0);
  const std::uint32_t page = sel < 0 ? 0 : std::min<std::uint32_t>(static_cast<std::uint32_t>(sel), 2);
  if (WINDOW) {
    WINDOW->session.page = page;
    WINDOW->session.layout.due = true;
  }
  // Taken before the layout hides the old page: hiding the focused control may already have
  // handed the focus to the window itself.
  const HWND focus = GetFocus();
  settings_refresh();
  const HWND tab = child(window, C::Tab);
  if (focus != nullptr && focus != tab && IsChild(window, focus) && !IsWindowVisible(focus)) SetFocus(tab);
  log_line(fmt::format("settings: tab={}", page_word(page)));
}

bool settings_filter_message(MSG& msg) {
  if (!WINDOW) return false;
  const HWND window = WINDOW->window;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && (msg.hwnd == window || IsChild(window, msg.hwnd)) &&
      GetKeyState(VK_CONTROL) < 0) {
    const std::uint32_t step = GetKeyState(VK_SHIFT) < 0 ? 2 : 1;
    const std::uint32_t page = (std::min<std::uint32_t>(WINDOW->session.page, 2) + step) % SETTINGS_PAGE_COUNT;
    SendMessageW(child(window, C::Tab), TCM_SETCURSEL, page, 0);
    on_tab_changed(window);
    return true;
  }
  return IsDialogMessageW(window, &msg) != 0;
}

namespace {

// The question; with a shot, its picture is taken at the first timer tick and it is answered
// with Later.
bool ask_restart(HWND owner, PromptShot* shot) {
  const std::u16string title = wide(tr("lang.restart_title"));
  const std::u16string body = wide(tr("lang.restart_body"));
  const std::u16string restart = wide(tr("lang.restart"));
  const std::u16string later = wide(tr("lang.later"));
  const TaskDialogFn task_dialog = task_dialog_function();
  if (task_dialog != nullptr) {
    const TASKDIALOG_BUTTON buttons[] = {{RESTART_BUTTON, wchars(restart)}, {LATER_BUTTON, wchars(later)}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW | TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = L"Korvel";
    config.pszMainInstruction = wchars(title);
    config.pszContent = wchars(body);
    config.cButtons = 2;
    config.pButtons = buttons;
    config.nDefaultButton = RESTART_BUTTON;
    if (shot != nullptr) {
      config.dwFlags |= TDF_CALLBACK_TIMER;
      config.pfCallback = prompt_shot_callback;
      config.lpCallbackData = reinterpret_cast<LONG_PTR>(shot);
    }
    int pressed = 0;
    const HRESULT hr = task_dialog(&config, &pressed, nullptr, nullptr);
    if (SUCCEEDED(hr)) return pressed == RESTART_BUTTON;
    log_line(fmt::format("settings: TaskDialogIndirect failed: {:#x}", static_cast<std::uint32_t>(hr)));
  } else {
    log_line("settings: no TaskDialogIndirect, asking with Yes/No");
  }
  if (shot != nullptr) return false;
  return MessageBoxW(owner, wchars(body), wchars(title), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

bool ask_restart_for_language(HWND owner, std::optional<std::filesystem::path> picture) {
  if (!picture) return ask_restart(owner, nullptr);
  PromptShot shot{std::move(*picture), std::nullopt};
  return ask_restart(owner, &shot);
}

bool save_restart_prompt_png(HWND owner, const std::filesystem::path& path) {
  PromptShot shot{path, std::nullopt};
  ask_restart(owner, &shot);
  // A question that could not be shown, or went before its first timer tick, took no picture;
  // a picture that was tried has logged its own outcome.
  if (!shot.written) log_line("settings-shot: prompt: no picture taken");
  return shot.written.value_or(false);
}

}  // namespace korvel
