/*
 * Holds the fixed table that describes the settings window's controls, and translates between list
 * positions and what they stand for. The item arrays feed the table, find_control and item_text
 * read from it, and the functions after them map languages and wallpapers to list positions and
 * back. Positions are a contract with the command code, which receives a selection as a bare
 * number, so items cannot be reordered here alone.
 */
#include "ui/settings_controls.h"

#include <algorithm>
#include <array>

#include "ui/built_in_wallpapers.h"

namespace korvel {
namespace {

using C = SettingsControl;
using P = SettingsPage;
using K = ControlKind;

// The positions are the page numbers used by SettingsPage and page_word: 0 snow, 1 general, 2
// tree.
constexpr std::string_view TAB_ITEMS[] = {"set.snow", "set.general", "set.tree"};
// The chosen position is cast to SnowKind, and the command code caps it at 4, so a sixth kind
// would need that cap raised too.
constexpr std::string_view KIND_ITEMS[] = {"type.dry_powder", "type.fresh", "type.settled", "type.wet_sticky",
                                           "type.icy"};
constexpr std::string_view WHERE_ITEMS[] = {"set.where.here", "set.where.city"};
// The user's own wallpaper, then the built-in ones.
constexpr auto WALLPAPER_ITEMS = [] {
  // One slot more than there are built-in wallpapers. The first holds the user's own; the rest
  // stay empty until the loop fills them, which puts WALLPAPERS[0] on item 1.
  std::array<std::string_view, WALLPAPERS.size() + 1> items{"wall.mine"};
  for (std::size_t i = 0; i < WALLPAPERS.size(); ++i) items[i + 1] = WALLPAPERS[i].key;
  return items;
}();
// Each language is named in its own tongue, so only the first item is translated.
constexpr std::string_view LANGUAGE_ITEMS[] = {"win.lang.system", "English", "Español", "Français",
                                               "Polski",          "Українська", "日本語"};
constexpr std::string_view STYLE_ITEMS[] = {"tree.s.fir", "tree.s.nordic", "tree.s.storybook"};
// The order must stay, since tree_page_edit reads 0 as left, 1 as right and a higher item as no
// corner.
constexpr std::string_view PLACE_ITEMS[] = {"tree.left", "tree.right"};
constexpr std::string_view NEEDLES_ITEMS[] = {"tree.n.pine", "tree.n.spruce", "tree.n.frosted", "tree.n.gold"};
constexpr std::string_view LIGHTS_ITEMS[] = {"tree.l.warm", "tree.l.colorful", "tree.l.icy", "tree.l.off"};
constexpr std::string_view PATTERN_ITEMS[] = {"tree.p.steady", "tree.p.twinkle", "tree.p.breathe", "tree.p.chase"};
// The none entry stands last here and in the topper list but first in the garland list, so no
// single index means none for all of them.
constexpr std::string_view ORNAMENT_ITEMS[] = {"tree.o.baubles", "tree.o.candy", "tree.o.snowflakes",
                                               "tree.o.none"};
constexpr std::string_view GARLAND_ITEMS[] = {"tree.g.none", "tree.g.ribbon", "tree.g.tinsel", "tree.g.pearls"};
constexpr std::string_view TOPPER_ITEMS[] = {"tree.t.star", "tree.t.snowflake", "tree.t.angel", "tree.t.none"};

// Rows follow creation order, so a list's label stands right before it, and each Radio must stay
// behind the FirstRadio that opens its group. The 1 in the Language row is translated_items; the
// other rows keep the default, which sends their items through tr.
constexpr ControlSpec CONTROLS[] = {
    {C::Tab, P::All, K::Tab, "", TAB_ITEMS},
    {C::Snowing, P::Snow, K::Check, "menu.snowing", {}},
    {C::AmountLabel, P::Snow, K::Label, "set.amount", {}},
    {C::Light, P::Snow, K::FirstRadio, "amount.light", {}},
    {C::Medium, P::Snow, K::Radio, "amount.medium", {}},
    {C::Heavy, P::Snow, K::Radio, "amount.heavy", {}},
    {C::Blizzard, P::Snow, K::Radio, "amount.blizzard", {}},
    {C::Auto, P::Snow, K::Radio, "amount.auto", {}},
    {C::TypeLabel, P::Snow, K::Label, "set.type", {}},
    {C::SnowType, P::Snow, K::List, "", KIND_ITEMS},
    {C::TypeNote, P::Snow, K::Note, "", {}},
    {C::WhereLabel, P::Snow, K::Label, "set.where", {}},
    {C::Where, P::Snow, K::List, "", WHERE_ITEMS},
    {C::City, P::Snow, K::Edit, "", {}},
    {C::CityFind, P::Snow, K::Push, "set.city_find", {}},
    {C::CityProgress, P::Snow, K::Progress, "", {}},
    {C::CityStatus, P::Snow, K::Note, "", {}},
    {C::Outside, P::Snow, K::Note, "", {}},
    {C::Credits, P::Snow, K::Note, "", {}},
    {C::Fullscreen, P::Snow, K::Check, "win.fullscreen", {}},
    {C::Maximized, P::Snow, K::Check, "win.maximized", {}},
    {C::ClearLabel, P::Snow, K::Label, "menu.clear", {}},
    {C::Clear, P::Snow, K::Push, "set.clear", {}},
    {C::WallpaperLabel, P::General, K::Label, "set.wallpaper", {}},
    {C::Wallpaper, P::General, K::List, "", WALLPAPER_ITEMS},
    {C::LanguageLabel, P::General, K::Label, "set.language", {}},
    {C::Language, P::General, K::List, "", LANGUAGE_ITEMS, 1},
    {C::Autostart, P::General, K::Check, "win.autostart", {}},
    {C::Cpu, P::General, K::Check, "win.cpu_long", {}},
    {C::GpuNote, P::General, K::Note, "win.gpu_failed", {}},
    {C::Reports, P::General, K::Check, "set.reports", {}},
    {C::ReportsNote, P::General, K::Note, "win.reports_next", {}},
    {C::Updates, P::General, K::Check, "set.updates", {}},
    {C::UpdatesNote, P::General, K::Note, "set.updates_note.win", {}},
    {C::UpdateStatus, P::General, K::Label, "", {}},
    {C::UpdateButton, P::General, K::Push, "set.update_check", {}},
    {C::TreeOn, P::Tree, K::Check, "tree.on", {}},
    {C::TreeCount, P::Tree, K::Note, "tree.count_one", {}},
    {C::StyleLabel, P::Tree, K::Label, "tree.style", {}},
    {C::Style, P::Tree, K::List, "", STYLE_ITEMS},
    {C::SizeLabel, P::Tree, K::Label, "tree.size", {}},
    {C::Small, P::Tree, K::FirstRadio, "tree.small", {}},
    {C::MediumSize, P::Tree, K::Radio, "tree.medium", {}},
    {C::Large, P::Tree, K::Radio, "tree.large", {}},
    {C::CustomSize, P::Tree, K::Radio, "tree.custom", {}},
    {C::SizeNote, P::Tree, K::Note, "tree.size_note", {}},
    {C::PlaceLabel, P::Tree, K::Label, "tree.place", {}},
    {C::Place, P::Tree, K::List, "", PLACE_ITEMS},
    {C::PlaceNote, P::Tree, K::Note, "tree.place_note", {}},
    {C::NeedlesLabel, P::Tree, K::Label, "tree.needles", {}},
    {C::NeedlesList, P::Tree, K::List, "", NEEDLES_ITEMS},
    {C::LightsLabel, P::Tree, K::Label, "tree.lights", {}},
    {C::LightsList, P::Tree, K::List, "", LIGHTS_ITEMS},
    {C::PatternLabel, P::Tree, K::Label, "tree.pattern", {}},
    {C::PatternList, P::Tree, K::List, "", PATTERN_ITEMS},
    {C::OrnamentsLabel, P::Tree, K::Label, "tree.ornaments", {}},
    {C::OrnamentsList, P::Tree, K::List, "", ORNAMENT_ITEMS},
    {C::GarlandLabel, P::Tree, K::Label, "tree.garland", {}},
    {C::GarlandList, P::Tree, K::List, "", GARLAND_ITEMS},
    {C::TopperLabel, P::Tree, K::Label, "tree.topper", {}},
    {C::TopperList, P::Tree, K::List, "", TOPPER_ITEMS},
    {C::EditLabel, P::Tree, K::Label, "tree.edit", {}},
    {C::EditTree, P::Tree, K::Push, "tree.edit_button", {}},
    {C::EditNote, P::Tree, K::Note, "tree.edit_note", {}},
};

// List item i of the language list is this language (item 0: the Windows language).
constexpr std::array<Lang, 6> LANGUAGE_ORDER = {Lang::En, Lang::Es, Lang::Fr, Lang::Pl, Lang::Uk, Lang::Ja};

}  // namespace

std::string_view page_word(std::uint32_t page) {
  switch (page) {
    case 0: return "snow";
    case 1: return "general";
    default: return "tree";
  }
}

std::optional<std::uint32_t> page_of_word(std::string_view word) {
  // Takes the spelling from page_word, so both directions agree. The loop must end at the page
  // count, because page_word answers tree for 3 and above as well.
  for (std::uint32_t page = 0; page < SETTINGS_PAGE_COUNT; ++page) {
    if (word == page_word(page)) return page;
  }
  return std::nullopt;
}

std::span<const ControlSpec> settings_controls() { return CONTROLS; }

const ControlSpec* find_control(std::uint16_t id) {
  for (const ControlSpec& c : CONTROLS) {
    if (id_of(c.id) == id) return &c;
  }
  return nullptr;
}

std::string_view item_text(const ControlSpec& spec, std::size_t index) {
  if (index >= spec.items.size()) return {};
  // In the Language row item 0 goes through tr, while item 2 is past the limit of 1 and reads
  // Español in any UI language.
  return index >= spec.translated_items ? spec.items[index] : tr(spec.items[index]);
}

std::uint32_t language_item(std::optional<Lang> lang) {
  if (!lang) return 0;
  for (std::uint32_t i = 0; i < LANGUAGE_ORDER.size(); ++i) {
    // The added 1 skips the system item: French is at index 2 and so is item 3. A language missing
    // from the order ends at 0, like no choice.
    if (LANGUAGE_ORDER[i] == *lang) return i + 1;
  }
  return 0;
}

std::optional<Lang> language_of_item(std::int32_t item) {
  // Tested while item is still signed: -1 cast first would become a huge index. Item 6 gives
  // Japanese; 0 and 7 give none.
  if (item < 1 || item > static_cast<std::int32_t>(LANGUAGE_ORDER.size())) return std::nullopt;
  return LANGUAGE_ORDER[static_cast<std::size_t>(item - 1)];
}

std::string_view wallpaper_name(std::uint32_t item) {
  // Has to come first, because for item 0 the subtraction below would wrap round to the largest
  // size_t.
  if (item == 0) return {};
  // An item past the end gets the last wallpaper: with seven built in, 9 is cut to 7 and reads
  // index 6.
  return WALLPAPERS[std::min<std::size_t>(item, WALLPAPERS.size()) - 1].name;
}

std::uint32_t wallpaper_item(std::optional<std::string_view> setting) {
  // A missing setting and an unknown name both leave index empty and give item 0; a found index of
  // 2 gives item 3.
  const std::optional<std::size_t> index = setting ? wallpaper_index(*setting) : std::nullopt;
  return index ? static_cast<std::uint32_t>(*index + 1) : 0;
}

}  // namespace korvel
