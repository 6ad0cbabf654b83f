// Start-up's first-run step: the intro and the wizard on the very first start, the wizard alone
// until it has been closed once, nothing afterwards (nor while settings.txt cannot be read).
// Both then live in the main loop.
#pragma once

#include <windows.h>

#include <span>

namespace korvel {

struct SettingsText;
struct UiServices;

// settings: settings.txt as start-up read it; overlays: the snow's windows, which stay above the
// wizard during the intro; services: run_app's, which the wizard keeps.
void start_first_run(UiServices& services, const SettingsText& settings, bool exit_after, bool no_intro,
                     std::span<const HWND> overlays);

}  // namespace korvel
