#include "ui/snow_state.h"

#include <fmt/format.h>

#include <string>

#include "core/number_text.h"
#include "core/settings.h"
#include "core/snow_kind.h"
#include "ui/shell_state.h"
#include "ui/ui_flags.h"

namespace korvel {

Saved parse_saved_state(std::string_view text) {
  Saved s;
  s.snowing = settings_text_get(text, "snowing") != "0";
  s.shy_snow = settings_text_get(text, "shy_snow") != "0";
  if (auto v = settings_text_get(text, "intensity")) {
    if (auto n = parse_unsigned(*v); n && *n < 4) s.intensity = static_cast<AmountLevel>(*n);
  }
  if (auto v = settings_text_get(text, "snow")) {
    for (std::uint8_t i = 0; i < 5; ++i) {
      if (*v == snow_kind_name(i)) s.snow = static_cast<SnowKind>(i);
    }
  }
  const auto shy = settings_text_get(text, "shy");
  if (shy == "hide") {
    s.shy = ShyMode::HideNow;
  } else if (shy == "off") {
    s.shy = ShyMode::Off;
  }
  return s;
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

const char* shy_word(std::uint8_t mode) {
  switch (mode) {
    case 0: return "share";
    case 1: return "hide";
    default: return "off";
  }
}

Saved snow_state_of(const UiFlags& flags) {
  Saved s;
  s.snowing = flags.snowing;
  s.intensity = flags.intensity;
  s.snow = flags.snow_kind;
  const std::uint8_t shy = SHY_MODE.load();
  s.shy = shy >= 2 ? ShyMode::Off : static_cast<ShyMode>(shy);
  s.shy_snow = SHY_HIDE_SNOW.load();
  return s;
}

void restore_snow_flags(const Saved& saved, UiFlags& flags) {
  flags.snowing = saved.snowing;
  flags.intensity = saved.intensity;
  flags.snow_kind = saved.snow;
}

bool write_snow_state(const Saved& s) {
  const std::string intensity = fmt::format("{}", static_cast<unsigned>(s.intensity));
  const SettingsChange changes[] = {
      {"snowing", s.snowing ? "1" : "0"},
      {"intensity", intensity},
      {"snow", snow_kind_name(static_cast<std::uint8_t>(s.snow))},
      {"shy", shy_word(static_cast<std::uint8_t>(s.shy))},
      {"shy_snow", s.shy_snow ? "1" : "0"},
  };
  return settings_apply(changes);
}

void save_snow_state() { write_snow_state(snow_state_of(ui_flags())); }

}  // namespace korvel
