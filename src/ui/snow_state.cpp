#include "ui/snow_state.h"

#include <fmt/format.h>

#include <string>

#include "core/settings.h"
#include "core/snow_kind.h"
#include "ui/shell_state.h"
#include "ui/ui_flags.h"

namespace korvel {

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
