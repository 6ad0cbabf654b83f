// The tray menu on Windows: built, tracked at the cursor, destroyed and then carried out.
#pragma once

#include <windows.h>

#include <string_view>

#include "ui/ui_services.h"

namespace korvel {

// Opens the menu for the tray window (its owner) and carries out the choice on the run's
// services. Called by the tray window procedure on a button release over the icon.
void tray_menu(HWND tray, UiServices& services);

// Hands an https:// link to the shell; anything else is refused and logged. The result of
// the shell is not looked at.
void open_url(std::string_view url);

}  // namespace korvel
