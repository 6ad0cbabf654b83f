// The saved snow state: the snow switches (snowing, amount, snow kind, Shy Snowmen) as the keys
// snowing, intensity, snow, shy and shy_snow of settings.txt, which start-up reads and the tray
// menu writes back after every change of these switches.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/amount_level.h"
#include "core/snow_kind.h"

namespace korvel {

// When the snowmen hide; stored in the shy setting as "share", "hide" and "off".
enum class ShyMode : std::uint8_t {
  WhileSharing = 0,  // while the screen is shared (the default)
  HideNow = 1,
  Off = 2,
};

struct Saved {
  bool snowing = true;           // snow falls at all
  AmountLevel intensity = AmountLevel::Medium;
  SnowKind snow = SnowKind::Fresh;
  ShyMode shy = ShyMode::WhileSharing;
  bool shy_snow = true;          // the snow hides with the snowmen
  friend bool operator==(const Saved&, const Saved&) = default;
};

// The five keys, in the order they are saved.
enum class SnowKey : std::uint8_t { Snowing, Intensity, Snow, Shy, ShySnow };
constexpr std::size_t SNOW_KEY_COUNT = 5;

// A set of those keys, by SnowKey.
using SnowKeys = std::bitset<SNOW_KEY_COUNT>;

constexpr SnowKeys all_snow_keys() { return SnowKeys(0x1F); }

// Reads the five keys from a text in the format of settings.txt; missing or unknown values
// give the defaults above, an unknown one with one log line.
Saved parse_saved_state(std::string_view settings_text);

// The saved state as start-up read it, and which of its keys the program knows the stored
// value of: none when settings.txt could not be read, all but a key whose line was not UTF-8
// text otherwise.
struct SavedRead {
  Saved saved;
  SnowKeys known;
};
struct SettingsText;
SavedRead read_saved_state(const SettingsText& settings);

// Saved { snowing: true, intensity: 1, snow: 1, shy: WhileSharing, shy_snow: true }
std::string debug_text(const Saved& s);

const char* shy_mode_name(ShyMode m);

// The mode of a number in the order of the enum (a menu command's offset); 2 and above read
// as Off.
ShyMode shy_mode_of(std::uint8_t number);

// "share", "hide" or "off"; a value beyond the enum reads as off.
const char* shy_word(ShyMode mode);

struct UiFlags;

// The switches as they stand: the flags' snowing, amount and snow kind, SHY_MODE and
// SHY_HIDE_SNOW.
Saved snow_state_of(const UiFlags& flags);

// The flags' snowing, amount and snow kind as the saved state has them; the shy keys are the
// caller's, since the one-shot modes leave them alone.
void restore_snow_flags(const Saved& saved, UiFlags& flags);

// The five keys in one settings update, so they end the file in this order; a key the program
// does not know the stored value of keeps what the file holds. False (logged by the settings
// store) when nothing was written.
bool write_snow_state(const Saved& s, SnowKeys known = all_snow_keys());

// The user chose the key: from now on its value is known and written. Then write_snow_state of
// the flags' switches and every known key. Called on the user-interface thread.
bool save_snow_state(UiFlags& flags, SnowKey chosen);

// An amount (or Auto) chosen while the snow is off: the snow goes on and is saved, since an
// amount ticked and stored with nothing falling would drop the choice without a word (as a
// volume change ends a mute). True when it was off.
bool snow_on_for_amount(UiFlags& flags);

}  // namespace korvel
