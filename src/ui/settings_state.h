// The settings window's session (the current page, the General page's choices, what the last
// layout and refresh found), owned by the window's own record; and what a refresh gathers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/settings_layout.h"
#include "ui/settings_view.h"
#include "ui/ui_flags.h"
#include "weather/weather_state.h"

namespace korvel {

// What one settings window keeps from one refresh to the next.
struct SettingsSession {
  std::uint32_t page = 0;     // the current page, 0 Snow, 1 General, 2 Tree; readers clamp it to 2
  SettingsChoices choices;    // the General page's choices, read from settings.txt at the opening
  LayoutInputs layout;        // what the last refresh decided about the layout
  bool marquee = false;       // the city search's bar runs
  std::vector<ControlPlacement> placements;  // the whole last layout
  std::vector<std::int32_t> separators;      // the tops of the current page's separators
};

// What a refresh reads beside the session, the weather and the flags, copied out first.
struct SettingsReads {
  bool shot_all = false;                 // the screenshot's every optional row (ShotSamples)
  std::optional<std::string> shot_city;  // the screenshot's sample city state (ShotSamples)
  Lang lang = Lang::En;                  // the UI language
  std::string edit_text;                 // the city box's text now
  bool edit_focused = false;             // the city box has the focus, or keeps it while the window is inactive
  bool over_fullscreen = false;          // SNOW_OVER_FULLSCREEN
  bool over_maximized = false;           // SNOW_OVER_MAXIMIZED
  UpdateLine update;
  TreeConfig trees;
};

// Everything a refresh shows, from copies of what it reads.
RefreshState gather_state(const SettingsSession& session, const WeatherView& weather, const UiFlags& flags,
                          const SettingsReads& reads);

// Reads the choices from settings.txt and the place start with Windows is kept.
SettingsChoices load_settings_choices();

}  // namespace korvel
