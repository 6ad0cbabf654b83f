// UiServices: what run_app hands the user-interface windows. The tray menu, the settings window
// and the wizard show and change the run's weather through it, the tray menu, its balloons and
// the settings window the run's update, they reach the shell's functions through it (so that ui
// includes nothing of the shell), and the settings page that outlives one settings window lives
// in it. Owned by run_app (or by a one-shot mode); the tray window reaches
// it through its GWLP_USERDATA, a settings window and the wizard through their own records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/update_hub.h"
#include "weather/weather_state.h"

namespace korvel {

// Where the settings window's wallpaper choices go: the shell's wallpaper thread, which makes
// them one after another.
class WallpaperChoices {
 public:
  // Hands a choice over and returns at once; an empty name is the user's own wallpaper.
  virtual void choose(std::string_view name) = 0;

 protected:
  ~WallpaperChoices() = default;
};

// The settings screenshot's sample data on the Snow page; a normal run leaves it empty.
struct ShotSamples {
  bool all_rows = false;            // every optional row of the Snow page, with sample data
  std::optional<std::string> city;  // the sample city state the Snow page shows
};

struct UiServices {
  WeatherHub& weather;               // the weather of the run
  UpdateHub& update;                 // the self-update of the run
  std::uint32_t settings_page = 0;   // the page the next settings window opens on: the last one's
  ShotSamples shot{};                // set by the settings screenshot only
  bool screenshot = false;           // a screenshot mode: its windows leave the foreground alone
  // The crash-reports choice at the run's first settings window, which tells whether the
  // restart note is due; set once.
  std::optional<bool> reports_at_open;
  // Where the wallpaper choices go (the run's wallpaper thread); without it a choice is only
  // remembered in the list.
  WallpaperChoices* wallpaper = nullptr;

  // The shell's functions, which run_app hands in (a one-shot mode only those it needs); an
  // empty entry is skipped.
  void (*pump_frame)() = nullptr;  // one frame, from a window's timer inside its modal loops
  void (*end_intro)(std::string_view reason) = nullptr;  // ends a running intro
  // Opens the Windows location settings; the ShellExecuteW result (above 32 is success). Empty:
  // the wizard's own open_location_settings.
  std::intptr_t (*open_location_settings)() = nullptr;
};

}  // namespace korvel
