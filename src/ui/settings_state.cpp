/*
 * Builds the plain copies that the settings window works from: load_settings_choices reads the
 * General page's choices, and gather_state merges the session's choices with the weather, the
 * flags and fresh reads into one RefreshState, so settings_view needs no live source.
 */
#include "ui/settings_state.h"

#include "ui/autostart.h"

#include "core/settings.h"
#include "ui/settings_controls.h"

namespace korvel {
SettingsChoices load_settings_choices() { return settings_choices_from(settings_load(), autostart_enabled()); }

RefreshState gather_state(const SettingsSession& session, const WeatherView& weather, const UiFlags& flags,
                          const SettingsReads& reads) {
  RefreshState s;
  s.snowing = flags.snowing;
  s.intensity = static_cast<std::uint8_t>(flags.intensity);
  s.snow_kind = static_cast<std::uint8_t>(flags.snow_kind);
  s.renderer_state = static_cast<std::uint8_t>(flags.renderer_state);
  s.weather_on = weather.choice.auto_on;
  s.place_is_city = weather.choice.place_is_city;
  // A report that is still there with Auto off does not count, so the snow type list stays open to
  // the user.
  s.weather_in_hand = weather.choice.auto_on && weather.report.weather.has_value();
  s.shot_all = reads.shot_all;
  s.shot_city = reads.shot_city;
  s.lang = reads.lang;
  s.city_text = weather.choice.city;
  s.city_searching = weather.report.searching;
  s.city_status = weather.report.city_status;
  // Without a found city the name stays unset, and city_note then goes by city_status.
  if (const std::optional<FoundCity> found = found_city(weather)) s.found_name = found->name;
  s.edit_text = reads.edit_text;
  s.edit_focused = reads.edit_focused;
  s.outside = outside_line(weather, reads.lang);
  s.over_fullscreen = reads.over_fullscreen;
  s.over_maximized = reads.over_maximized;
  s.choices = session.choices;
  s.update = reads.update;
  s.trees = reads.trees;
  return s;
}

}  // namespace korvel
