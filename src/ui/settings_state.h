// The settings window's state that outlives one window: the current page, the General page's
// choices, what the last layout and refresh found, and the process-wide switches of the
// screenshot mode. The thread-local values belong to the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/settings_layout.h"
#include "ui/settings_view.h"

namespace korvel {

// The current page, 0 Snow, 1 General, 2 Tree; readers clamp it to 2. A window opened again
// starts on the page that was current when the last one closed.
std::uint32_t& settings_tab();

// The General page's choices, loaded from settings.txt on first use.
SettingsChoices& settings_choices();

// Reads the choices from settings.txt and the place start with Windows is kept.
SettingsChoices load_settings_choices();

// The crash-reports choice at the first opening in this run; set once.
std::optional<bool> reports_at_open();
void note_reports_at_open(bool reports);

// The wallpaper thread's word that a change ended, whatever its outcome; from any thread.
void note_wallpaper_change_ended();

// On the window's thread before a refresh: once a change has ended, the choices take the stored
// `wallpaper` again, so a choice that failed is not shown as chosen and picking it again tries
// again. True when the choices were read again.
bool catch_up_wallpaper(SettingsChoices& choices);

// Windows high-contrast mode is on (read at each opening and on a colour change).
extern std::atomic<bool> HIGH_CONTRAST;

// The screenshot mode's "show every optional row" and its sample city state.
extern std::atomic<bool> SETTINGS_SHOT_ALL;
std::optional<std::string> settings_shot_city();
void set_settings_shot_city(std::optional<std::string> city);

// What the last refresh decided: the layout's inputs, and whether the city search's bar runs.
LayoutInputs& layout_inputs();
bool& settings_marquee();

// The whole last layout, and the tops of the current page's separators.
std::vector<ControlPlacement>& settings_placements();
std::vector<std::int32_t>& settings_separators();

}  // namespace korvel
