// The first-run wizard window (class KorvelWizard): a few steps that explain the snowballs and
// offer the optional extras (Auto weather, the location setting it needs, starting with
// Windows), drawn in its own look. It is an ordinary top-level window of the user-interface
// thread driven by the main loop, which offers each message to wizard_filter_message. At most
// one exists; closing it for good (not in a preview) stores welcomed=1.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

struct UiServices;

struct WizardOpen {
  bool created = false;
  HWND window = nullptr;
};

// Opens the wizard at the step numbered from 1 (0 counts as 1, past the end the last). An open
// wizard is brought to the foreground and returned instead. A preview shows every step and
// changes nothing. With fade the window opens layered, topmost and fully transparent: the
// intro that runs takes the returned window into its state, fades it in and raises its
// overlays above it. A window that cannot be created ends the intro ("no wizard window"). The
// services (the weather the Weather step turns Auto on in, the frame pump, the intro's end)
// outlive the window.
WizardOpen open_wizard(UiServices& services, std::uint32_t first_step, bool preview, bool fade);

// The dialog keys while a wizard exists (Tab, Enter for Continue, Escape for Not now); true
// when the message was handled.
bool wizard_filter_message(MSG& msg);

// The open wizard's window; none while there is none.
std::optional<HWND> wizard_window();

// The previews' location override: shows the wizard as if location access were off or on.
// Run wizard_layout and wizard_page afterwards.
void set_wizard_location_off(bool off);

// Fonts, icon and measured text height at the window's DPI, the window's size, and its
// position (the given top-left corner, or centred in its monitor's work area).
void wizard_layout(std::optional<POINT> position);

// The current step's texts and placements, and its header picture.
void wizard_page();

// Moves to the next step; nothing on the last.
void wizard_next_step();

LRESULT CALLBACK wizard_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ShellExecuteW of "ms-settings:privacy-location".
std::intptr_t open_location_settings();

}  // namespace korvel
