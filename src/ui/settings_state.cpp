#include "ui/settings_state.h"

#include "ui/autostart.h"

#include "core/locked.h"
#include "core/settings.h"
#include "ui/settings_controls.h"

namespace korvel {
namespace {

Locked<std::optional<bool>> REPORTS_AT_OPEN;
Locked<std::optional<std::string>> SHOT_CITY;
std::atomic<bool> WALLPAPER_CHANGE_ENDED{false};

}  // namespace

std::atomic<bool> HIGH_CONTRAST{false};
std::atomic<bool> SETTINGS_SHOT_ALL{false};

std::uint32_t& settings_tab() {
  thread_local std::uint32_t tab = 0;
  return tab;
}

SettingsChoices& settings_choices() {
  thread_local SettingsChoices choices = load_settings_choices();
  return choices;
}

SettingsChoices load_settings_choices() { return settings_choices_from(settings_read(), autostart_enabled()); }

std::optional<bool> reports_at_open() { return REPORTS_AT_OPEN.copy(); }

void note_reports_at_open(bool reports) {
  REPORTS_AT_OPEN.with([&](std::optional<bool>& v) {
    if (!v) v = reports;
  });
}

void note_wallpaper_change_ended() { WALLPAPER_CHANGE_ENDED = true; }

bool catch_up_wallpaper(SettingsChoices& choices) {
  if (!WALLPAPER_CHANGE_ENDED.exchange(false)) return false;
  // The setting is written only after a change succeeded, so it names what the desktop shows.
  const std::optional<std::string> stored = settings_get("wallpaper");
  choices.wallpaper = wallpaper_item(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
  return true;
}

std::optional<std::string> settings_shot_city() { return SHOT_CITY.copy(); }
void set_settings_shot_city(std::optional<std::string> city) { SHOT_CITY.replace(std::move(city)); }

LayoutInputs& layout_inputs() {
  thread_local LayoutInputs inputs;
  return inputs;
}

bool& settings_marquee() {
  thread_local bool on = false;
  return on;
}

std::vector<ControlPlacement>& settings_placements() {
  thread_local std::vector<ControlPlacement> list;
  return list;
}

std::vector<std::int32_t>& settings_separators() {
  thread_local std::vector<std::int32_t> list;
  return list;
}

}  // namespace korvel
