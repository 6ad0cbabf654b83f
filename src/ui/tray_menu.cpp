/*
 * Builds the tray menu as plain data and carries out the chosen command. A snapshot of flags,
 * weather, shared switches and update status becomes a list of items, each with its TrayCommand
 * number as id, and the chosen id comes back to carry_out_tray_command. That changes the state,
 * saves the snow switches it touched, and returns a follow-up for work that needs a window or a
 * link. The amount and shy ids must stay consecutive and in enum order, since both directions
 * convert between id and enum value by adding or subtracting the first id.
 */
#include "ui/tray_menu.h"

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/log.h"
#include "ui/shell_state.h"
#include "ui/snow_state.h"
#include "update/update_notices.h"
#include "weather/weather_state.h"

namespace korvel {
namespace {

MenuItem item(TrayCommand id, std::string_view key, bool checked = false) {
  return {MenuItemKind::Item, static_cast<std::uint16_t>(id), std::string(tr(key)), checked, {}};
}

MenuItem text_item(TrayCommand id, const std::string& text) {
  return {MenuItemKind::Item, static_cast<std::uint16_t>(id), text, false, {}};
}

MenuItem separator() { return {MenuItemKind::Separator, 0, {}, false, {}}; }

// Indexed by the AmountLevel number, in step with the ids from Light to Blizzard.
constexpr std::string_view AMOUNT_KEYS[] = {"menu.light", "menu.medium", "menu.heavy", "menu.blizzard"};

}  // namespace

TrayMenuState tray_menu_state(const UiFlags& flags, WeatherHub& weather, const UpdateHub& update_hub) {
  TrayMenuState s;
  s.snowing = flags.snowing;
  s.intensity = flags.intensity;
  s.auto_on = weather_view(weather).choice.auto_on;
  s.shy_mode = SHY_MODE.load();
  s.shy_hide_snow = SHY_HIDE_SNOW.load();
  // One copy serves the state, the version and the news, so the entry's text and the action stored
  // for it agree even if the update status changes while the menu is built.
  const UpdateShared update = update_status_snapshot(update_hub);
  s.update_state = update.state;
  if (update.state == UpdateState::Ready) s.update_text = fill_update_text(tr("upd.menu_restart"), update.version);
  if (update.state == UpdateState::Available) s.update_text = fill_update_text(tr("upd.available"), update.version);
  if (update.news) s.news_title = news_text_for(*update.news, lang_code(ui_language())).first;
  return s;
}

std::optional<std::string> carry_out_update_entry(UpdateHub& update, UpdateState seen) {
  // Only raises the request; the empty result tells the caller that there is no link to open.
  if (seen == UpdateState::Ready) {
    update.restart_to_update = true;
    return std::nullopt;
  }
  if (seen != UpdateState::Available) return std::nullopt;
  // The status is read again because it may have changed while the menu was open; if the release
  // is gone by now, the choice does nothing.
  const UpdateShared now = update_status_snapshot(update);
  if (!now.release) return std::nullopt;
  return !now.release->page.empty() ? now.release->page : now.release->url;
}

std::vector<MenuItem> tray_menu_items(const TrayMenuState& s) {
  std::vector<MenuItem> items;
  if (s.update_text) items.push_back(text_item(TrayCommand::Update, *s.update_text));
  if (s.news_title) items.push_back(text_item(TrayCommand::News, *s.news_title));
  // The list holds only the update and news entries so far, so a menu without either does not
  // start with a separator.
  if (!items.empty()) items.push_back(separator());
  items.push_back(item(TrayCommand::Snowing, "menu.snowing", s.snowing));
  items.push_back(separator());
  for (std::uint8_t i = 0; i < 4; ++i) {
    const auto id = static_cast<TrayCommand>(static_cast<std::uint16_t>(TrayCommand::Light) + i);
    // With Auto on no amount is ticked, though the stored one is kept. With Auto off and intensity
    // 2, only i = 2 is ticked, whose id is 10 + 2 = 12, Heavy.
    items.push_back(item(id, AMOUNT_KEYS[i], !s.auto_on && s.intensity == static_cast<AmountLevel>(i)));
  }
  items.push_back(item(TrayCommand::Auto, "menu.auto", s.auto_on));
  items.push_back(separator());
  // "Hide now" outlasts a restart and hides the snowmen (and the snow with them) for good, so
  // the menu's top level shows it: the Shy Snowmen entry is ticked while it holds.
  const bool share = s.shy_mode == ShyMode::WhileSharing;
  // A mode outside the enum makes both share and hide false, so the Off entry below gets the tick.
  const bool hide = s.shy_mode == ShyMode::HideNow;
  MenuItem shy{MenuItemKind::Submenu, 0, std::string(tr("menu.shy")), hide, {}};
  shy.submenu = {
      item(TrayCommand::ShyShare, "menu.shy_share", share),
      item(TrayCommand::ShyHide, "menu.shy_hide", hide),
      item(TrayCommand::ShyOff, "menu.shy_off", !share && !hide),
      separator(),
      item(TrayCommand::ShySnow, "menu.shy_snow", s.shy_hide_snow),
  };
  items.push_back(std::move(shy));
  items.push_back(item(TrayCommand::Clear, "menu.clear"));
  items.push_back(item(TrayCommand::Settings, "menu.settings"));
  items.push_back(separator());
  items.push_back(item(TrayCommand::Quit, "menu.quit"));
  return items;
}

TrayFollowUp carry_out_tray_command(std::uint16_t id, UiFlags& flags, WeatherHub& weather) {
  switch (static_cast<TrayCommand>(id)) {
    case TrayCommand::Snowing:
      flags.snowing = !flags.snowing;
      save_snow_state(flags, SnowKey::Snowing);
      return TrayFollowUp::None;
    case TrayCommand::Light:
    case TrayCommand::Medium:
    case TrayCommand::Heavy:
    case TrayCommand::Blizzard:
      // A fixed amount ends Auto, or the weather would go on deciding and the menu would show no
      // amount ticked.
      set_weather_auto(weather, false);
      // Heavy, for example, gives 12 - 10 = 2, the AmountLevel number.
      flags.intensity = static_cast<AmountLevel>(id - static_cast<std::uint16_t>(TrayCommand::Light));
      save_snow_state(flags, SnowKey::Intensity);
      // Comes after the new amount is in the flags, because this save writes the amount too. When
      // the snow was off, the file is thus updated twice, first for the amount and then for the
      // switch.
      snow_on_for_amount(flags);
      return TrayFollowUp::None;
    case TrayCommand::Auto:
      set_weather_auto(weather, true);  // the chosen amount stays for when Auto is switched off again
      snow_on_for_amount(flags);
      return TrayFollowUp::None;
    case TrayCommand::Clear:
      flags.clear_requested = true;
      return TrayFollowUp::None;
    case TrayCommand::Settings:
      return TrayFollowUp::OpenSettings;
    case TrayCommand::ShyShare:
    case TrayCommand::ShyHide:
    case TrayCommand::ShyOff:
      // ShyHide gives 41 - 40 = 1, HideNow. The shy cases break instead of returning, to reach the
      // log line and the save below.
      SHY_MODE.store(shy_mode_of(static_cast<std::uint8_t>(id - static_cast<std::uint16_t>(TrayCommand::ShyShare))));
      break;
    case TrayCommand::ShySnow:
      SHY_HIDE_SNOW.store(!SHY_HIDE_SNOW.load());
      break;
    case TrayCommand::Update:
      return TrayFollowUp::UpdateEntry;
    case TrayCommand::News:
      return TrayFollowUp::NewsDialog;
    case TrayCommand::Quit:
      flags.quit = true;
      return TrayFollowUp::None;
    default:
      return TrayFollowUp::None;
  }
  // The Shy Snowmen choices.
  log_line(fmt::format("menu: shy={} shy_snow={}", shy_word(SHY_MODE.load()), SHY_HIDE_SNOW.load()));
  // Names just the key the user changed, so the other shy key is not marked as known by this
  // choice.
  save_snow_state(flags, id == static_cast<std::uint16_t>(TrayCommand::ShySnow) ? SnowKey::ShySnow : SnowKey::Shy);
  return TrayFollowUp::None;
}

bool url_openable(std::string_view url) {
  constexpr std::string_view SCHEME = "https://";
  if (url.size() <= SCHEME.size() || url.substr(0, SCHEME.size()) != SCHEME) return false;
  // A control character or blank could end the link early in the shell's hands.
  for (const char c : url) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fall under the 0x20
    // limit; as unsigned it passes.
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  return true;
}

}  // namespace korvel
