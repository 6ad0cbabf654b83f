// The settings window's controls: their ids, pages, kinds, captions and list items, in the
// order they are created (which is also the order the Tab key walks). The layout, the refresh
// and the commands all name controls by these ids; the window creates them from this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/i18n.h"

namespace korvel {

// The control ids of the settings window. The values are fixed: they are the controls' menu
// handles and the ids of their WM_COMMAND notifications.
enum class SettingsControl : std::uint16_t {
  Ok = 1,       // Enter in the dialog navigation
  Cancel = 2,   // Esc
  Tab = 50,
  // Snow page
  Snowing = 100,
  AmountLabel = 800,
  Light = 110,
  Medium = 111,
  Heavy = 112,
  Blizzard = 113,
  Auto = 114,
  TypeLabel = 801,
  SnowType = 120,
  TypeNote = 900,
  WhereLabel = 802,
  Where = 130,
  City = 131,
  CityFind = 132,
  CityProgress = 133,
  CityStatus = 907,
  Outside = 902,
  Credits = 903,
  Fullscreen = 140,
  Maximized = 141,
  ClearLabel = 803,
  Clear = 150,
  // General page
  WallpaperLabel = 807,
  Wallpaper = 165,
  LanguageLabel = 804,
  Language = 160,
  Autostart = 170,
  Cpu = 180,
  GpuNote = 904,
  Reports = 190,
  ReportsNote = 905,
  Updates = 191,
  UpdatesNote = 908,
  UpdateStatus = 806,
  UpdateButton = 202,
  // Tree page
  TreeOn = 300,
  TreeCount = 910,
  StyleLabel = 820,
  Style = 330,
  SizeLabel = 810,
  Small = 310,
  MediumSize = 311,
  Large = 312,
  CustomSize = 313,
  SizeNote = 911,
  PlaceLabel = 811,
  Place = 320,
  PlaceNote = 912,
  NeedlesLabel = 821,
  NeedlesList = 331,
  LightsLabel = 822,
  LightsList = 332,
  PatternLabel = 823,
  PatternList = 333,
  OrnamentsLabel = 824,
  OrnamentsList = 334,
  GarlandLabel = 825,
  GarlandList = 335,
  TopperLabel = 826,
  TopperList = 336,
  EditLabel = 816,
  EditTree = 350,
  EditNote = 913,
};

constexpr std::uint16_t id_of(SettingsControl c) { return static_cast<std::uint16_t>(c); }

// The three pages, in tab order; the tab control itself is on every page.
enum class SettingsPage : std::uint8_t { Snow = 0, General = 1, Tree = 2, All = 3 };

constexpr std::uint32_t SETTINGS_PAGE_COUNT = 3;

// "snow", "general" or "tree" (log lines); a page above 2 reads as the tree page.
std::string_view page_word(std::uint32_t page);

// The page a word names, exactly as page_word writes it; nothing for any other word.
std::optional<std::uint32_t> page_of_word(std::string_view word);

enum class ControlKind : std::uint8_t {
  Tab,
  Check,       // auto check box, starts a group
  FirstRadio,  // the first auto radio button of a group
  Radio,
  Push,
  Label,       // a static text of fixed caption (806 is filled at run time but counts here)
  Note,        // a grey static text, filled at run time or holding a fixed explanation
  List,        // a drop-down list
  Edit,
  Progress,    // a marquee bar
};

struct ControlSpec {
  SettingsControl id;
  SettingsPage page;
  ControlKind kind;
  std::string_view caption;             // translation key; empty for none
  std::span<const std::string_view> items;  // translation keys of a list's items
  std::size_t translated_items = SIZE_MAX;  // items from this index on are shown as they stand
};

// Every control but the Ok and Cancel ids, in creation order.
std::span<const ControlSpec> settings_controls();

// The control of an id, when the window has one.
const ControlSpec* find_control(std::uint16_t id);

// The text of a list item in the UI language.
std::string_view item_text(const ControlSpec& spec, std::size_t index);

// Statics from 900 up are the grey notes; 806 counts as a label.
constexpr bool is_note_id(std::uint16_t id) { return id >= 900; }

// The language list's items: 0 the Windows language, then English, Spanish, French, Polish,
// Ukrainian, Japanese. Its selection for a chosen language (none = the Windows language), and
// the choice of a selection (any other selection is the Windows language).
std::uint32_t language_item(std::optional<Lang> lang);
std::optional<Lang> language_of_item(std::int32_t item);

// The built-in wallpapers' names by list item 1 to 7 (item 0 is the user's own wallpaper);
// the item of a `wallpaper` setting, 0 for the user's own or an unknown name.
std::string_view wallpaper_name(std::uint32_t item);
std::uint32_t wallpaper_item(std::optional<std::string_view> setting);

}  // namespace korvel
