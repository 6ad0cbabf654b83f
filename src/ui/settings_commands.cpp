/*
 * Turns one notification from a settings control into a change of the program's state, in two
 * steps. plan_settings_command looks at the CommandRead alone and returns a plan;
 * carry_out_settings_command applies it to the flags, hubs and stored settings, and its answer
 * tells the window whether to refresh. Tree controls get a bare plan, because their rules need the
 * tree being edited: carry_out_tree_command reads it under the guard and lets tree_page_edit work
 * on a copy. A waiting list may report one pick several times, so the applying code compares it
 * with the choice already held.
 */
#include "ui/settings_commands.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/log.h"
#include "core/settings.h"
#include "core/snow_kind.h"
#include "tree/tree_config.h"
#include "ui/settings_controls.h"
#include "ui/snow_state.h"
#include "ui/tree_edit.h"
#include "ui/tree_menu.h"
#include "weather/weather_state.h"
#include "ui/shell_state.h"
#include "ui/ui_flags.h"
#include "update/update_hub.h"

namespace korvel {

std::atomic<bool> LANGUAGE_RESTART{false};

namespace {

using C = SettingsControl;
using A = CommandAction;

constexpr std::string_view AMOUNT_WORDS[] = {"light", "medium", "heavy", "blizzard"};

CommandPlan plan(A action, std::int32_t value = 0, std::string log = {}) {
  CommandPlan p;
  p.action = action;
  p.value = value;
  p.log = std::move(log);
  return p;
}

CommandPlan write_plan(A action, bool on, std::string key, std::string value, std::string log) {
  CommandPlan p = plan(action, on ? 1 : 0, std::move(log));
  p.writes.emplace_back(std::move(key), std::move(value));
  return p;
}

// Covers 310 to 313 for the sizes and 330 to 336 for the look lists, with 300, 320 and 350 tested
// singly. A new tree control needs an id in one of the ranges or a test of its own.
bool is_tree_control(std::uint16_t id) {
  return id == id_of(C::TreeOn) || (id >= id_of(C::Small) && id <= id_of(C::CustomSize)) || id == id_of(C::Place) ||
         (id >= id_of(C::Style) && id <= id_of(C::TopperList)) || id == id_of(C::EditTree);
}

// A choice of a waiting list: picked from the dropped-down list, or the list closed or left for
// another control (not for another window, from which the focus comes back to it).
bool list_choice_taken(const CommandRead& r) {
  // One pick can pass more than once, for instance as CBN_SELENDOK, then CBN_CLOSEUP, then
  // CBN_KILLFOCUS. A list closed without a pick passes too, so true does not mean that the
  // selection is new.
  if (r.code == NOTIFY_CBN_SELENDOK) return !r.list_stepping;
  if (r.code == NOTIFY_CBN_KILLFOCUS) return !r.focus_outside;
  return r.code == NOTIFY_CBN_CLOSEUP;
}

// The controls from 120 to 202, each with its one notification; nothing for any other.
std::optional<CommandPlan> plan_page_control(const CommandRead& r) {
  const bool clicked = r.code == NOTIFY_BN_CLICKED;
  const std::int32_t sel = std::max(r.selection, 0);
  switch (static_cast<C>(r.id)) {
    case C::SnowType:
      if (r.code != NOTIFY_CBN_SELCHANGE) break;
      return plan(A::SnowKind, std::min(sel, 4),
                  fmt::format("settings: snow={}", snow_kind_name(static_cast<std::uint8_t>(std::min(sel, 4)))));
    case C::Where:
      if (!list_choice_taken(r)) break;
      return plan(A::Place, sel == 1, fmt::format("settings: weather place={}", sel == 1 ? "city" : "pc"));
    case C::City:
      // Leaving the box with a new city in it looks it up as Find would: the window applies
      // every other choice at once, and the typing would be lost at the next refresh. A switch
      // to another window is no leaving: the box keeps the typing and gets the focus back.
      if (r.code == NOTIFY_EN_KILLFOCUS) return r.city_typed && !r.focus_outside ? plan(A::FindCity) : plan(A::Ignored);
      if (r.code != NOTIFY_EN_CHANGE) break;
      // Only typing counts; a change made by the refresh itself (no focus) is ignored.
      return r.city_focused ? plan(A::Typing) : plan(A::Ignored);
    case C::CityFind:
      if (!clicked) break;
      return plan(A::FindCity);
    case C::Fullscreen:
      if (!clicked) break;
      return write_plan(A::Fullscreen, r.checked, "fullscreen", r.checked ? "snow" : "pause",
                        fmt::format("setting: snow over full-screen apps = {}", r.checked));
    case C::Maximized:
      if (!clicked) break;
      return write_plan(A::Maximized, r.checked, "maximized", r.checked ? "snow" : "pause",
                        fmt::format("setting: snow over maximized windows = {}", r.checked));
    case C::Clear:
      if (!clicked) break;
      return plan(A::Clear, 0, "settings: clear all snow");
    case C::Language: {
      if (!list_choice_taken(r)) break;
      const std::optional<Lang> lang = language_of_item(r.selection);
      const std::string word = lang ? std::string(lang_code(*lang)) : std::string("system");
      CommandPlan p = write_plan(A::Language, false, "lang", word, fmt::format("settings: language={}", word));
      // Replaces the filler 0 with the list item, which change_language turns back into a
      // language. A selection of 3 gives French and value 3; a selection of 9 gives no language
      // and value 0.
      p.value = static_cast<std::int32_t>(language_item(lang));
      return p;
    }
    case C::Wallpaper:
      if (!list_choice_taken(r)) break;
      return plan(A::Wallpaper, std::min(sel, 7));
    case C::Autostart:
      if (!clicked) break;
      return plan(A::Autostart, r.checked);
    case C::Cpu:
      if (!clicked) break;
      return plan(A::Renderer, 0, "settings: renderer toggled");
    case C::Reports:
      if (!clicked) break;
      return write_plan(A::Reports, r.checked, "reports", r.checked ? "1" : "0",
                        "settings: crash reports toggled (applies at next launch)");
    case C::Updates:
      if (!clicked) break;
      return write_plan(A::Updates, r.checked, "updates", r.checked ? "1" : "0",
                        fmt::format("settings: check for updates automatically={}", r.checked));
    case C::UpdateButton:
      if (!clicked) break;
      return plan(A::UpdateButton);
    default:
      break;
  }
  return std::nullopt;
}

// The pairs go into one settings_apply call. Callers change the running state after it returns
// true, so a choice that was not stored is not taken up in memory either.
bool write_lines(const CommandPlan& p) {
  std::vector<SettingsChange> changes;
  for (const auto& [key, value] : p.writes) changes.push_back({key, value});
  return settings_apply(changes);
}

void log_if_any(const std::string& line) {
  if (!line.empty()) log_line(line);
}

void change_language(const CommandPlan& p, UiFlags& flags, SettingsChoices& choices, SettingsEffects& fx) {
  // The list is left or closed on the choice it already holds (also while its question is
  // open, which takes the focus): nothing is chosen.
  if (language_of_item(p.value) == choices.lang) return;
  // A language that is not stored would not come at the restart either.
  if (!write_lines(p)) return;
  // Set before the question is asked: a close or focus loss of the list that comes while
  // ask_restart runs then matches the check above and cannot ask a second time.
  choices.lang = language_of_item(p.value);
  log_line(p.log);
  // Compares the resulting languages, not the choices: going from the system choice to English on
  // an English Windows is stored, but with the UI already in English no restart is offered.
  const Lang wanted = language_of_choice(choices.lang, fx.system_langid());
  if (wanted == ui_language()) return;
  if (fx.ask_restart()) {
    // Set ahead of quit, so that the shutdown finds the wish to restart already there. A refusal
    // sets neither and keeps the stored choice.
    LANGUAGE_RESTART = true;
    flags.quit = true;
    log_line("settings: restarting for the language");
  }
}

}  // namespace

// The first matching rule wins. Snowing and the amount buttons act on a click alone. When
// plan_page_control gives nothing for an id from 120 to 202, the later tests cannot match it
// either, so it ends as Ignored. Ok, Cancel and the tree controls are taken with any notification
// code.
CommandPlan plan_settings_command(const CommandRead& r) {
  if (r.id == id_of(C::Snowing) && r.code == NOTIFY_BN_CLICKED) {
    return plan(A::Snowing, r.checked, fmt::format("settings: snowing={}", r.checked));
  }
  if (r.code == NOTIFY_BN_CLICKED && r.id >= id_of(C::Light) && r.id <= id_of(C::Auto)) {
    // Auto is taken out first because it shares the range but has no entry in AMOUNT_WORDS. The
    // rest gives 0 to 3: Heavy is 112 - 110 = 2, the word at index 2.
    if (r.id == id_of(C::Auto)) return plan(A::Auto, 0, "settings: amount=auto");
    const std::int32_t amount = r.id - id_of(C::Light);
    return plan(A::Amount, amount, fmt::format("settings: amount={}", AMOUNT_WORDS[amount]));
  }
  if (r.id >= id_of(C::SnowType) && r.id <= id_of(C::UpdateButton)) {
    if (std::optional<CommandPlan> p = plan_page_control(r)) return *p;
  }
  if (is_tree_control(r.id)) return plan(A::Tree);
  if (r.id == id_of(C::Ok)) return r.city_focused ? plan(A::FindCity) : plan(A::Refresh);
  if (r.id == id_of(C::Cancel)) return plan(A::Close);
  return plan(A::Ignored);
}

std::optional<TreeSpec> tree_page_edit(const TreeSpec& edited, const CommandRead& r) {
  TreeSpec s = edited;
  const auto id = static_cast<C>(r.id);
  // Clicks are settled in this block. A size or TreeOn click returns a tree even when it equals
  // the old one, so it is stored again.
  if (r.code == NOTIFY_BN_CLICKED) {
    switch (id) {
      case C::TreeOn: s.on = r.checked; return s;
      case C::Small: s.h = 0.18f; return s;
      case C::MediumSize: s.h = 0.26f; return s;
      case C::Large: s.h = 0.36f; return s;
      default: return std::nullopt;
    }
  }
  // Clamped before narrowing: 300 cut to eight bits would be 44, while 255 still lies past the end
  // of the look lists and counts as their last value.
  const auto item = static_cast<std::uint8_t>(std::clamp(r.selection, 0, 255));
  if (id == C::Place) {
    // A waiting list: the place the list holds when it closes or is left, once it differs
    // from where the tree stands. The custom item keeps the dragged place with its fraction.
    if (!list_choice_taken(r)) return std::nullopt;
    const std::optional<TreePlaceKind> corner =
        item == 0 ? std::optional(TreePlaceKind::Left) : item == 1 ? std::optional(TreePlaceKind::Right) : std::nullopt;
    if (!corner || s.place.kind == *corner) return std::nullopt;
    s.place = {*corner, 0};
    return s;
  }
  if (r.code != NOTIFY_CBN_SELCHANGE) return std::nullopt;
  switch (id) {
    case C::Style: set_tree_look(s, TreeLook::Style, item); return s;
    case C::NeedlesList: set_tree_look(s, TreeLook::Needles, item); return s;
    case C::LightsList: set_tree_look(s, TreeLook::Lights, item); return s;
    case C::PatternList: set_tree_look(s, TreeLook::Pattern, item); return s;
    case C::OrnamentsList: set_tree_look(s, TreeLook::Ornaments, item); return s;
    case C::GarlandList: set_tree_look(s, TreeLook::Garland, item); return s;
    case C::TopperList: set_tree_look(s, TreeLook::Topper, item); return s;
    default: return std::nullopt;
  }
}

std::string tree_page_line(const TreeSpec& s) {
  return fmt::format("settings: tree on={} h={:.2f} place={} {} {} {} {} {} {} pattern={}", s.on, s.h,
                     tree_place_text(s.place), tree_word(s.style), tree_word(s.needles), tree_word(s.lights),
                     tree_word(s.ornaments), tree_word(s.garland), tree_word(s.topper), tree_word(s.pattern));
}

bool carry_out_tree_command(const CommandRead& r, TrayPoster& tray) {
  if (r.id == id_of(C::EditTree)) {
    if (r.code != NOTIFY_BN_CLICKED) return false;
    log_line("settings: edit tree");
    request_tree_menu(tray);
    return true;
  }
  std::optional<TreeSpec> changed;
  {
    // The guard covers reading, editing and storing as one step. It ends with this block, and the
    // log line below is built from the copy.
    TreesGuard g;
    TreeConfig& config = g.config();
    // The last entry of order is the index of the tree being edited, so order must not be empty
    // here.
    changed = tree_page_edit(config.trees[config.order.back()], r);
    if (!changed) return false;
    set_current_tree(config, *changed);
    g.store(std::nullopt);
  }
  log_line(tree_page_line(*changed));
  return true;
}

// Names the same four lists whose notifications go through list_choice_taken; a list added to one
// place must be added to the other.
bool list_choice_waits(std::uint16_t id) {
  return id == id_of(C::Language) || id == id_of(C::Wallpaper) || id == id_of(C::Where) || id == id_of(C::Place);
}

void start_snowing_for_amount(UiFlags& flags) {
  if (snow_on_for_amount(flags)) log_line("settings: snowing=true");
}

// A case that breaks reaches the shared end, which logs the plan's text and asks for a refresh; a
// case that returns has done its own logging or needs none. False comes from Ignored, Close and a
// tree command without effect.
bool carry_out_settings_command(const CommandPlan& p, const CommandRead& r, UiFlags& flags, WeatherHub& weather,
                                UpdateHub& update, SettingsChoices& choices, SettingsEffects& fx, TrayPoster& tray) {
  switch (p.action) {
    case A::Ignored:
      return false;
    case A::Close:
      fx.close_window();
      return false;
    case A::Tree:
      return carry_out_tree_command(r, tray);
    case A::Snowing:
      flags.snowing = p.value != 0;
      save_snow_state(flags, SnowKey::Snowing);
      break;
    case A::Amount:
      set_weather_auto(weather, false);
      flags.intensity = static_cast<AmountLevel>(p.value);
      save_snow_state(flags, SnowKey::Intensity);
      // Logged here and not at the shared end, so that the amount's line comes before the snowing
      // line that start_snowing_for_amount may add.
      log_if_any(p.log);
      start_snowing_for_amount(flags);
      return true;
    case A::Auto:
      set_weather_auto(weather, true);  // the amount stays for when Auto goes off again
      log_if_any(p.log);
      start_snowing_for_amount(flags);
      return true;
    case A::SnowKind:
      flags.snow_kind = static_cast<SnowKind>(p.value);
      save_snow_state(flags, SnowKey::Snow);
      break;
    case A::Place:
      // The list is closed or left on the place already chosen: nothing is chosen.
      if ((p.value != 0) == weather_view(weather).choice.place_is_city) return true;
      // Changed before the focus moves: if the list's loss of focus brings this command again, the
      // check above finds the place already chosen.
      set_weather_place(weather, p.value != 0);
      if (p.value != 0) fx.focus_city();
      break;
    case A::Typing:
    case A::Refresh:
      return true;
    case A::FindCity:
      find_city(weather, fx.city_text());
      return true;
    case A::Fullscreen:
    case A::Maximized:
      // A choice that could not be stored is not taken: the box shows the stored one again.
      if (!write_lines(p)) return true;
      (p.action == A::Fullscreen ? SNOW_OVER_FULLSCREEN : SNOW_OVER_MAXIMIZED) = p.value != 0;
      break;
    case A::Clear:
      flags.clear_requested = true;
      break;
    case A::Language:
      change_language(p, flags, choices, fx);
      return true;
    case A::Wallpaper: {
      const auto item = static_cast<std::uint32_t>(p.value);
      if (item == choices.wallpaper) return true;
      // Taken up before the change starts, so a repeated notification for the same pick returns
      // above and does not start it again.
      choices.wallpaper = item;
      fx.start_wallpaper(wallpaper_name(item));
      return true;
    }
    case A::Autostart:
      fx.set_autostart(p.value != 0);
      // Reads the state back instead of assuming the wanted one, so after a failed change the
      // choice and the log show what really holds. This is why the plan carries no log text.
      choices.autostart = fx.autostart_enabled();
      log_line(fmt::format("settings: start with windows={}", choices.autostart));
      return true;
    case A::Renderer:
      flags.renderer_toggle_requested = true;
      break;
    case A::Reports:
    case A::Updates:
      if (!write_lines(p)) return true;
      (p.action == A::Reports ? choices.reports : choices.updates) = p.value != 0;
      break;
    case A::UpdateButton: {
      const UpdateLine status = fx.update_status(update);
      if (status.state == UpdateState::Ready) {
        update.restart_to_update = true;
        log_line("settings: restart to update");
      } else {
        fx.request_update_check(update);
        log_line("settings: check for updates now");
      }
      return true;
    }
  }
  log_if_any(p.log);
  return true;
}

// The city is saved and the weather woken even when the text is unchanged, so Find pressed again
// on the same city still reaches the weather side. The first log line appears just for a changed
// city.
void find_city(WeatherHub& weather, std::string_view box_text) {
  if (ask_for_city(weather, clean_text(box_text, 80))) log_line("weather: city changed");
  save_and_wake_weather(weather);
  log_line("settings: weather city find");
}

Lang language_of_choice(std::optional<Lang> choice, std::uint16_t system_langid) {
  return choice ? *choice : lang_from_langid(system_langid);
}

}  // namespace korvel
