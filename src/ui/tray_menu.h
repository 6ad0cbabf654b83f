// The tray menu: the user's main control over the snow. Its contents are built anew from the
// current state at every opening (tray_menu_items); the Windows side tracks it and then hands
// the chosen id to carry_out_tray_command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/snow_state.h"
#include "ui/ui_flags.h"
#include "update/update_status.h"
#include "weather/weather_state.h"

namespace korvel {

struct UpdateHub;

// The item ids of the tray menu.
enum class TrayCommand : std::uint16_t {
  Snowing = 1,
  Light = 10,
  Medium = 11,
  Heavy = 12,
  Blizzard = 13,
  Auto = 14,
  Clear = 20,
  Settings = 30,
  ShyShare = 40,
  ShyHide = 41,
  ShyOff = 42,
  ShySnow = 43,
  Update = 60,
  News = 61,
  Quit = 99,
};

// What the menu shows, gathered when it opens.
struct TrayMenuState {
  bool snowing = true;
  AmountLevel intensity = AmountLevel::Medium;
  bool auto_on = false;           // the amount follows the weather
  ShyMode shy_mode = ShyMode::WhileSharing;  // a value beyond the enum shows as Off
  bool shy_hide_snow = true;
  std::optional<std::string> update_text;  // the update entry's text, when an update is offered
  std::optional<std::string> news_title;   // the news entry's text, when a news item waits
  UpdateState update_state = UpdateState::Idle;  // what the update entry does when chosen
};

enum class MenuItemKind : std::uint8_t { Item, Separator, Submenu };

struct MenuItem {
  MenuItemKind kind = MenuItemKind::Item;
  std::uint16_t id = 0;   // the TrayCommand; 0 for separators and the submenu
  std::string text;       // in the UI language
  bool checked = false;
  std::vector<MenuItem> submenu;  // the items of a Submenu
  bool greyed = false;            // shown but not choosable
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The state of this thread's UiFlags, the weather's Auto, the process-wide switches and the
// update status: the update entry for a Ready or Available version, the news entry for a news
// item.
TrayMenuState tray_menu_state(const UiFlags& flags, WeatherHub& weather, const UpdateHub& update);

// The menu's items in their order; no item is ever greyed.
std::vector<MenuItem> tray_menu_items(const TrayMenuState& state);

// What is left for the Windows side after a command was carried out.
enum class TrayFollowUp : std::uint8_t { None, OpenSettings, UpdateEntry, NewsDialog };

// Carries out a chosen id on the flags, the weather and the shared switches, saves and logs as
// each command asks; 0 (dismissed) and unknown ids do nothing.
TrayFollowUp carry_out_tray_command(std::uint16_t id, UiFlags& flags, WeatherHub& weather);

// The update entry, by the state seen when the menu was built: Ready asks the run's update for
// the restart to update; Available gives the release's page (or its download) to open.
std::optional<std::string> carry_out_update_entry(UpdateHub& update, UpdateState seen);

// True for the links the program hands to the shell: https:// only, so a link from a feed or
// a notice can never start a local program or another scheme's handler.
bool url_openable(std::string_view url);

}  // namespace korvel
