// What the settings window shows, as pure functions: the program's state gathered into a
// RefreshState becomes the wanted state of every control (settings_view), which is compared
// with what the controls hold now (diff_controls), so a refresh in which nothing changed
// sends nothing; and whether the window needs a new layout afterwards (layout_due).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n.h"
#include "core/text.h"
#include "tree/tree.h"
#include "ui/settings_layout.h"
#include "update/update_notices.h"
#include "weather/outside_line.h"
#include "weather/weather_state.h"

namespace korvel {

// The General page's values as last read or chosen.
struct SettingsChoices {
  std::uint32_t wallpaper = 0;   // 0 the user's own, 1 to 7 the built-in wallpapers
  std::optional<Lang> lang;      // none: the Windows language
  bool reports = true;           // send crash reports
  bool autostart = false;        // start with Windows
  bool updates = true;           // check for updates automatically
  friend bool operator==(const SettingsChoices&, const SettingsChoices&) = default;
};

struct SettingsText;

// The choices settings.txt as read holds, crash reports and automatic updates as the program
// treats them (off where the choice cannot be told); autostart comes from where it is stored.
SettingsChoices settings_choices_from(const SettingsText& settings, bool autostart);

struct UpdateLine {
  UpdateState state = UpdateState::Idle;
  std::string version;  // of Available and Ready
};

// The city status note's five states.
enum class CityNote : std::uint8_t { Hint, Looking, Found, NotFound, Offline };

// Everything a refresh reads, copied out of the flags, the weather, locks and controls first.
struct RefreshState {
  bool snowing = true;
  std::uint8_t intensity = 1;       // 0 light .. 3 blizzard
  std::uint8_t snow_kind = 1;       // 0 .. 4
  std::uint8_t renderer_state = 0;  // 0 GPU, 1 CPU by choice, 2 CPU after a GPU failure
  bool weather_on = false;          // Auto is on
  bool place_is_city = false;       // the place is the typed city
  bool weather_in_hand = false;     // weather_snapshot gives a value
  bool shot_all = false;            // the screenshot's every optional row (ShotSamples)
  std::optional<std::string> shot_city;  // the screenshot's sample city state (ShotSamples)
  Lang lang = Lang::En;             // the UI language
  std::string city_text;            // the stored city
  bool city_searching = false;      // a city search is asked for or under way
  CityStatus city_status = CityStatus::Found;
  std::optional<std::string> found_name;  // found_city's name
  std::string edit_text;            // the city box's text now
  bool edit_focused = false;        // the city box has the keyboard focus
  OutsideLine outside;              // the outside-weather line or its reason, and the credits
  bool over_fullscreen = false;     // SNOW_OVER_FULLSCREEN
  bool over_maximized = false;      // SNOW_OVER_MAXIMIZED
  SettingsChoices choices;
  UpdateLine update;
  TreeConfig trees;
};

// One control's state. In a wanted state, -1 (or no text) leaves that part alone; in a read
// state it says what the control holds.
struct ControlState {
  std::uint16_t id = 0;
  std::int8_t check = -1;       // 0 or 1
  std::int16_t selection = -1;  // list item
  std::int8_t enabled = -1;     // 0 or 1
  bool has_text = false;
  std::string text;
  bool dropped = false;         // read only: the list is dropped down, so it is left alone
  friend bool operator==(const ControlState&, const ControlState&) = default;
};

// The five values that decide the optional rows.
struct LayoutValues {
  bool auto_rows = false;          // Auto is on, or the screenshot mode shows everything
  bool typed_city = false;         // the place is a typed city, or the screenshot mode; alone it shows no row
  bool reports = false;            // the crash-reports choice
  bool marquee = false;            // the city search's bar runs
  std::uint8_t renderer_state = 0; // as RefreshState's
  friend bool operator==(const LayoutValues&, const LayoutValues&) = default;
};

// The rows a refresh's values show: the city rows only with the Auto rows, the GPU note after
// a graphics-card failure. reports_note: the crash-reports box differs from its state at the
// first opening, which only the window knows.
LayoutConditions layout_conditions(const LayoutValues& values, bool reports_note);

struct SettingsView {
  std::vector<ControlState> controls;  // the wanted states, in creation order
  CityNote city = CityNote::Hint;
  bool marquee = false;                // the city search runs: the bar moves
  std::uint32_t place_items = 2;       // list 320 holds a third item "Custom" while 3
  LayoutValues layout;
};

// The sample city of the screenshot mode, in the UI language (query, found name).
std::string_view sample_city_query(Lang lang, bool not_found);
std::string sample_city_name(Lang lang, bool not_found);

// The city status of a state, with the text the edit box holds after the refresh.
CityNote city_note(const RefreshState& s, std::string_view edit_after);

SettingsView settings_view(const RefreshState& s);

enum class ControlOpKind : std::uint8_t { Check, Select, Enable, Text };

struct ControlOp {
  ControlOpKind kind = ControlOpKind::Text;
  std::uint16_t id = 0;
  std::int32_t value = 0;  // the check state, item or enabled flag
  std::string text;
  friend bool operator==(const ControlOp&, const ControlOp&) = default;
};

// The messages that bring the controls from `current` to `wanted`; the two lists hold the same
// ids in the same order. A dropped-down list keeps its selection and enabled state.
void diff_controls(std::span<const ControlState> current, std::span<const ControlState> wanted,
                   std::vector<ControlOp>& out);

// The ids whose text decides a layout: a change of one of them lays the window out again.
bool text_decides_layout(std::uint16_t id);

// LayoutInputs: the mark "layout due" or the values of the last comparison.
struct LayoutInputs {
  bool due = true;
  LayoutValues values;
};

// The end of a refresh: true when a layout is due, that is when a watched text changed, the
// mark is set or a value differs. The values are stored and the mark cleared.
bool layout_due(LayoutInputs& inputs, const LayoutValues& now, bool watched_text_changed);

// The update status line and the button's caption.
std::string update_status_text(const UpdateLine& update);
std::string_view update_button_key(const UpdateLine& update);

}  // namespace korvel
