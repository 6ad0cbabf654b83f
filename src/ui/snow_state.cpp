/*
 * Turns the snow settings from text into a Saved value and back. Reading starts from the defaults
 * in Saved and replaces a field only when it recognises the stored value. Writing gathers the
 * switches from UiFlags and the two shy atomics and sends the five keys in one update, where the
 * known set decides which get a new value. The key names, SnowKey and the written values must keep
 * the same order, because the enum's number is the index into each.
 */
#include "ui/snow_state.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/settings.h"
#include "core/snow_kind.h"
#include "ui/shell_state.h"
#include "ui/ui_flags.h"

namespace korvel {

namespace {

constexpr std::string_view SNOW_KEY_NAMES[SNOW_KEY_COUNT] = {"snowing", "intensity", "snow", "shy", "shy_snow"};

void log_bad(SnowKey key, std::string_view value, std::string_view used) {
  log_bad_setting("settings", SNOW_KEY_NAMES[static_cast<std::size_t>(key)], value, used);
}

// A switch is off only for exactly "0"; a value that is neither "0" nor "1" is named.
bool read_switch(const std::optional<std::string>& v, SnowKey key) {
  // A missing key counts as on without a log line, so a first start with no settings stays quiet.
  if (!v || *v == "1") return true;
  if (*v == "0") return false;
  log_bad(key, *v, "1");
  return true;
}

}  // namespace

Saved parse_saved_state(std::string_view text) {
  Saved s;
  const std::vector<std::optional<std::string>> v = settings_text_get_each(text, SNOW_KEY_NAMES);
  const auto value = [&v](SnowKey key) -> const std::optional<std::string>& { return v[static_cast<std::size_t>(key)]; };
  s.snowing = read_switch(value(SnowKey::Snowing), SnowKey::Snowing);
  s.shy_snow = read_switch(value(SnowKey::ShySnow), SnowKey::ShySnow);
  if (const auto& intensity = value(SnowKey::Intensity)) {
    // Amounts run from 0 to 3: "2" becomes level 2, while "4" or "abc" is logged and leaves the
    // default, level 1.
    if (auto n = parse_unsigned(*intensity); n && *n < 4) {
      s.intensity = static_cast<AmountLevel>(*n);
    } else {
      log_bad(SnowKey::Intensity, *intensity, "1");
    }
  }
  if (const auto& kind = value(SnowKey::Snow)) {
    bool known = false;
    for (std::uint8_t i = 0; i < 5; ++i) {
      if (*kind != snow_kind_name(i)) continue;
      s.snow = static_cast<SnowKind>(i);
      known = true;
    }
    // No match leaves s.snow at its default, so the name logged is the one really used.
    if (!known) log_bad(SnowKey::Snow, *kind, snow_kind_name(s.snow));
  }
  if (const auto& shy = value(SnowKey::Shy)) {
    if (*shy == "hide") {
      s.shy = ShyMode::HideNow;
    } else if (*shy == "off") {
      // The word "share" needs no branch of its own since it is already the default; other words
      // are logged.
      s.shy = ShyMode::Off;
    } else if (*shy != "share") {
      log_bad(SnowKey::Shy, *shy, "share");
    }
  }
  return s;
}

SavedRead read_saved_state(const SettingsText& settings) {
  SavedRead r{parse_saved_state(settings.text), {}};
  // A key that could not be read still has a default in saved, but its bit stays false so that a
  // later save does not write that default over the file's line.
  for (std::size_t i = 0; i < SNOW_KEY_COUNT; ++i) r.known[i] = !settings.unread(SNOW_KEY_NAMES[i]);
  return r;
}

const char* shy_mode_name(ShyMode m) {
  switch (m) {
    case ShyMode::HideNow: return "HideNow";
    case ShyMode::Off: return "Off";
    case ShyMode::WhileSharing: break;
  }
  return "WhileSharing";
}

std::string debug_text(const Saved& s) {
  return fmt::format("Saved {{ snowing: {}, intensity: {}, snow: {}, shy: {}, shy_snow: {} }}", s.snowing,
                     static_cast<unsigned>(s.intensity), static_cast<unsigned>(s.snow), shy_mode_name(s.shy),
                     s.shy_snow);
}

ShyMode shy_mode_of(std::uint8_t number) { return number >= 2 ? ShyMode::Off : static_cast<ShyMode>(number); }

const char* shy_word(ShyMode mode) {
  switch (mode) {
    case ShyMode::WhileSharing: return "share";
    case ShyMode::HideNow: return "hide";
    case ShyMode::Off: break;
  }
  return "off";
}

Saved snow_state_of(const UiFlags& flags) {
  Saved s;
  s.snowing = flags.snowing;
  s.intensity = flags.intensity;
  s.snow = flags.snow_kind;
  s.shy = SHY_MODE.load();
  s.shy_snow = SHY_HIDE_SNOW.load();
  return s;
}

void restore_snow_flags(const Saved& saved, UiFlags& flags) {
  flags.snowing = saved.snowing;
  flags.intensity = saved.intensity;
  flags.snow_kind = saved.snow;
}

bool write_snow_state(const Saved& s, SnowKeys known) {
  // The values below are views, so this string has to live until settings_apply has returned.
  const std::string intensity = fmt::format("{}", static_cast<unsigned>(s.intensity));
  const std::string_view values[SNOW_KEY_COUNT] = {
      s.snowing ? "1" : "0",
      intensity,
      snow_kind_name(s.snow),
      shy_word(s.shy),
      s.shy_snow ? "1" : "0",
  };
  SettingsChange changes[SNOW_KEY_COUNT];
  for (std::size_t i = 0; i < SNOW_KEY_COUNT; ++i) {
    changes[i] = known[i] ? SettingsChange{SNOW_KEY_NAMES[i], values[i]} : kept_setting(SNOW_KEY_NAMES[i]);
  }
  return settings_apply(changes);
}

bool save_snow_state(UiFlags& flags, SnowKey chosen) {
  // The bit must be set before the write; otherwise a key that was unread at start-up would go out
  // as kept_setting and the user's choice would be lost.
  flags.snow_keys_known.set(static_cast<std::size_t>(chosen));
  return write_snow_state(snow_state_of(flags), flags.snow_keys_known);
}

bool snow_on_for_amount(UiFlags& flags) {
  // Snow that is already falling returns early, so nothing is written a second time.
  if (flags.snowing) return false;
  flags.snowing = true;
  save_snow_state(flags, SnowKey::Snowing);
  return true;
}

}  // namespace korvel
