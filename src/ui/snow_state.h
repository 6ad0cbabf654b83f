// Writing the snow switches (snowing, amount, snow kind, Shy Snowmen) back to settings.txt as
// the keys snowing, intensity, snow, shy and shy_snow, which start-up reads into Saved. The
// tray menu saves after every change of these switches.
#pragma once

#include <cstdint>

#include "ui/saved_state.h"

namespace korvel {

// "share", "hide" or "off" for the ShyMode byte; 2 and above read as off.
const char* shy_word(std::uint8_t mode);

struct UiFlags;

// The switches as they stand: the flags' snowing, amount and snow kind, SHY_MODE and
// SHY_HIDE_SNOW.
Saved snow_state_of(const UiFlags& flags);

// The five keys in one settings update, so they end the file in this order; false (logged by
// the settings store) when nothing was written.
bool write_snow_state(const Saved& s);

// write_snow_state of this thread's UiFlags; called on the user-interface thread.
void save_snow_state();

}  // namespace korvel
