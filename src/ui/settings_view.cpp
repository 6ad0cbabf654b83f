/*
 * Works out the wanted state of the settings controls and the steps that lead there from the
 * current one. settings_view adds entries through ViewBuilder, and the order of those calls
 * matters because diff_controls pairs the two lists by index. city_note decides the city's state,
 * which then sets the status text, the running bar and the Find button. The values left in
 * view.layout are what layout_due compares to tell whether to lay out again, and what
 * layout_conditions turns into optional rows.
 */
#include "ui/settings_view.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/settings.h"
#include "core/text.h"
#include "core/version.h"
#include "render/renderer_origin.h"
#include "reports/reports.h"
#include "ui/settings_controls.h"
#include "update/update_check.h"

namespace korvel {
namespace {

using C = SettingsControl;

constexpr std::string_view KIND_DESC_KEYS[] = {"type.dry_powder.desc", "type.fresh.desc", "type.settled.desc",
                                               "type.wet_sticky.desc", "type.icy.desc"};

class ViewBuilder {
 public:
  explicit ViewBuilder(std::vector<ControlState>& out) : out_(out) {}

  // Appends a new entry on each call, so a second call for one id would shift the entries after it
  // against the read states. The reference holds until the next append, which may move the
  // vector's storage.
  ControlState& at(C id) {
    out_.push_back(ControlState{});
    out_.back().id = id_of(id);
    return out_.back();
  }
  void check(C id, bool on) { at(id).check = on ? 1 : 0; }
  void text(C id, std::string t) {
    ControlState& c = at(id);
    c.has_text = true;
    c.text = std::move(t);
  }
  void select(C id, std::int32_t item, std::optional<bool> enabled = std::nullopt) {
    ControlState& c = at(id);
    c.selection = static_cast<std::int16_t>(item);
    if (enabled) c.enabled = *enabled ? 1 : 0;
  }

 private:
  std::vector<ControlState>& out_;
};

// The size radio a height share selects: the presets within 0.005, else Custom.
C size_radio(float h) {
  // The ranges do not overlap, so the order of the tests is free: 0.263 gives MediumSize, while
  // 0.27 is 0.01 off and gives CustomSize.
  if (std::fabs(h - 0.18f) <= 0.005f) return C::Small;
  if (std::fabs(h - 0.26f) <= 0.005f) return C::MediumSize;
  if (std::fabs(h - 0.36f) <= 0.005f) return C::Large;
  return C::CustomSize;
}

void tree_page(ViewBuilder& v, SettingsView& view, const TreeConfig& config) {
  // The page shows the tree whose index stands last in order: {0, 2, 1} gives tree 1. An empty
  // order gives tree 0, and an index past the trees gives a default TreeSpec.
  const std::size_t edited = config.order.empty() ? 0 : config.order.back();
  const TreeSpec spec = edited < config.trees.size() ? config.trees[edited] : TreeSpec{};
  const std::size_t n = config.trees.size();
  v.text(C::TreeCount, n == 1 ? std::string(tr("tree.count_one"))
                              : fill_placeholder(tr("tree.count_other"), "n", fmt::format("{}", n)));
  const bool on = spec.on;
  v.check(C::TreeOn, on);
  const C size = size_radio(spec.h);
  for (const C r : {C::Small, C::MediumSize, C::Large, C::CustomSize}) {
    ControlState& c = v.at(r);
    c.check = r == size ? 1 : 0;
    // A custom size comes only from dragging the tree on the desktop.
    c.enabled = on && r != C::CustomSize ? 1 : 0;
  }
  view.place_items = spec.place.kind == TreePlaceKind::At ? 3 : 2;
  const bool lights_on = spec.lights != Lights::Off;
  // The enum values serve as item numbers, so the lists must hold their items in the order of the
  // enumerators.
  v.select(C::Place, static_cast<std::int32_t>(spec.place.kind), on);
  v.select(C::Style, static_cast<std::int32_t>(spec.style), on);
  v.select(C::NeedlesList, static_cast<std::int32_t>(spec.needles), on);
  v.select(C::LightsList, static_cast<std::int32_t>(spec.lights), on);
  v.select(C::PatternList, static_cast<std::int32_t>(spec.pattern), on && lights_on);
  v.select(C::OrnamentsList, static_cast<std::int32_t>(spec.ornaments), on);
  v.select(C::GarlandList, static_cast<std::int32_t>(spec.garland), on);
  v.select(C::TopperList, static_cast<std::int32_t>(spec.topper), on);
  // TreeOn is not among these and gets no enabled value, so a tree that is off can be turned on
  // again.
  for (const C id : {C::SizeLabel, C::SizeNote, C::PlaceLabel, C::PlaceNote, C::StyleLabel, C::NeedlesLabel,
                     C::LightsLabel, C::OrnamentsLabel, C::GarlandLabel, C::TopperLabel, C::EditLabel, C::EditTree,
                     C::EditNote}) {
    v.at(id).enabled = on ? 1 : 0;
  }
  v.at(C::PatternLabel).enabled = on && lights_on ? 1 : 0;
}

std::string city_note_text(CityNote note, std::string_view query, std::string_view found) {
  switch (note) {
    case CityNote::Hint: return std::string(tr("set.city_how"));
    case CityNote::Looking: return fill_placeholder(tr("set.city_looking"), "city", query);
    case CityNote::Found: return fmt::format("\u2713 {}", found);
    case CityNote::NotFound: return fill_placeholder(tr("set.city_notfound"), "city", query);
    case CityNote::Offline: return std::string(tr("set.city_offline"));
  }
  return {};
}

std::string sample_outside_line(Lang lang) {
  std::string line = fill_placeholder(tr("set.outside.city"), "city", sample_city_name(lang, false));
  line = fill_placeholder(line, "snow", tr("wx.light"));
  line = fill_placeholder(line, "temp", temperature_text(-3.0f));
  return fill_placeholder(line, "wind", tr("wx.wind.n"));
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

}  // namespace

SettingsChoices settings_choices_from(const SettingsText& settings, bool autostart) {
  const std::string_view text = settings.text;
  SettingsChoices c;
  const std::optional<std::string> wallpaper = settings_text_get(text, "wallpaper");
  c.wallpaper = wallpaper_item(wallpaper ? std::optional<std::string_view>(*wallpaper) : std::nullopt);
  if (const std::optional<std::string> lang = settings_text_get(text, "lang")) c.lang = lang_from_code(*lang);
  c.reports = reports_enabled(settings);
  c.autostart = autostart;
  c.updates = automatic_updates_on(settings);
  return c;
}

std::string_view sample_city_query(Lang lang, bool not_found) {
  if (lang == Lang::Uk) return not_found ? "Львівв" : "Львів";
  return not_found ? "Lvivv" : "Lviv";
}

std::string sample_city_name(Lang lang, bool not_found) {
  if (not_found) return {};
  return lang == Lang::Uk ? "Львів, Львівська область, Україна" : "Lviv, Lviv Oblast, Ukraine";
}

// The first test that holds wins, so the order is the rule: samples, then no city, a running
// search, typing that differs, and last the result of the search. With "Lviv" stored and found,
// "Lvi" in the box gives Hint until the two agree or a search runs.
CityNote city_note(const RefreshState& s, std::string_view edit_after) {
  if (s.shot_all && s.shot_city) {
    if (*s.shot_city == "hint") return CityNote::Hint;
    if (*s.shot_city == "looking") return CityNote::Looking;
    if (*s.shot_city == "offline") return CityNote::Offline;
    if (*s.shot_city == "notfound") return CityNote::NotFound;
    return CityNote::Found;
  }
  if (s.shot_all && s.city_text.empty()) return CityNote::Found;
  if (s.city_text.empty()) return CityNote::Hint;
  // Tested before the typing, so Looking stays while the user types on.
  if (s.city_searching) return CityNote::Looking;
  // The stored city went through clean_text, so the typing is compared in that form too: a
  // pasted tab or an over-long name must not read as typing once it was found.
  if (clean_text(edit_after, 80) != s.city_text) return CityNote::Hint;
  if (s.found_name) return CityNote::Found;
  if (s.city_status == CityStatus::Failed) return CityNote::Offline;
  if (s.city_status == CityStatus::NotFound) return CityNote::NotFound;
  return CityNote::Hint;
}

SettingsView settings_view(const RefreshState& s) {
  SettingsView view;
  view.controls.reserve(64);
  ViewBuilder v(view.controls);
  const bool A = s.weather_on || s.shot_all;
  const bool P = s.place_is_city || s.shot_all;

  v.check(C::Snowing, s.snowing);
  // Auto is the fifth radio, number 4, so a manual intensity is held to 3 and cannot select it.
  // The loop needs the ids from Light to Auto to follow one another.
  const std::uint32_t amount = A ? 4 : std::min<std::uint32_t>(s.intensity, 3);
  for (std::uint32_t i = 0; i < 5; ++i) v.check(static_cast<C>(id_of(C::Light) + i), amount == i);
  const std::uint8_t kind = std::min<std::uint8_t>(s.snow_kind, 4);
  // Auto alone does not lock the type: until weather is in hand, the list stays enabled and the
  // note describes the chosen kind.
  const bool weather_lock = A && s.weather_in_hand;
  v.select(C::SnowType, kind, !weather_lock);
  v.text(C::TypeNote, std::string(tr(weather_lock ? "set.type_auto" : KIND_DESC_KEYS[kind])));
  v.select(C::Where, P ? 1 : 0);

  // The city box shows the stored city, unless the user is typing in it.
  const bool shot_query = s.shot_all && (s.shot_city || s.city_text.empty());
  const bool not_found_sample = s.shot_city == "notfound";
  const std::string stored_shown =
      shot_query ? std::string(sample_city_query(s.lang, not_found_sample)) : s.city_text;
  // What the box will hold once this refresh is applied: the typing while it has the focus,
  // otherwise the text written on the next line. city_note judges by this, so a stored city just
  // put into the box does not read as typing.
  const std::string edit_after = s.edit_focused ? s.edit_text : stored_shown;
  if (!s.edit_focused) v.text(C::City, stored_shown);
  view.city = city_note(s, edit_after);
  const std::string found =
      shot_query ? sample_city_name(s.lang, not_found_sample) : s.found_name.value_or(std::string());
  v.text(C::CityStatus, city_note_text(view.city, stored_shown, found));
  view.marquee = view.city == CityNote::Looking;
  v.at(C::CityFind).enabled = view.marquee ? 0 : 1;

  std::string outside = s.outside.text;
  if (s.shot_all) {
    // A chosen sample state replaces the real line: "found" gets the sample line, the others an
    // empty one, for which snow_rows leaves out the row.
    if (s.shot_city) {
      outside = *s.shot_city == "found" ? sample_outside_line(s.lang) : std::string();
    } else if (outside.empty()) {
      outside = sample_outside_line(s.lang);
    }
  }
  v.text(C::Outside, outside);
  std::string credits = joined_lines(s.outside.credits);
  // The list is tested, not the joined text, so the standard credit stands in where the weather
  // brought no credits.
  if (s.outside.credits.empty()) {
    credits = std::string(tr("set.credit"));
    if (s.shot_all) credits += fmt::format("\n{}", tr("set.credit.osm"));
  }
  v.text(C::Credits, credits);
  v.check(C::Fullscreen, s.over_fullscreen);
  v.check(C::Maximized, s.over_maximized);

  v.select(C::Wallpaper, static_cast<std::int32_t>(std::min<std::uint32_t>(s.choices.wallpaper, 7)));
  v.select(C::Language, static_cast<std::int32_t>(language_item(s.choices.lang)));
  v.check(C::Autostart, s.choices.autostart);
  v.check(C::Cpu, s.renderer_state != 0);
  v.check(C::Reports, s.choices.reports);
  v.check(C::Updates, s.choices.updates);
  v.text(C::UpdateStatus, update_status_text(s.update));
  v.text(C::UpdateButton, std::string(tr(update_button_key(s.update))));

  tree_page(v, view, s.trees);

  // Filled by position: the first four are bools, so two swapped values would still compile. Keep
  // the order of LayoutValues.
  view.layout = {A, P, s.choices.reports, view.marquee, s.renderer_state};
  return view;
}

// v.reports is not read here. It stands in LayoutValues so that a changed choice makes layout_due
// true, and the layout can then show or hide the note that reports_note decides.
LayoutConditions layout_conditions(const LayoutValues& v, bool reports_note) {
  LayoutConditions c;
  c.auto_rows = v.auto_rows;
  c.city_rows = v.auto_rows && v.typed_city;
  c.searching = v.marquee;
  c.gpu_note = v.renderer_state == static_cast<std::uint8_t>(RendererOrigin::CpuAfterGpuFailure);
  c.reports_note = reports_note;
  return c;
}

// Pairs entries by index without comparing ids, and ignores what the longer list has beyond the
// shorter. The steps are added to out, which is not emptied first. Wanting item 3 where item 2 is
// held adds a Select of 3; wanting -1 adds nothing.
void diff_controls(std::span<const ControlState> current, std::span<const ControlState> wanted,
                   std::vector<ControlOp>& out) {
  const std::size_t n = std::min(current.size(), wanted.size());
  for (std::size_t i = 0; i < n; ++i) {
    const ControlState& have = current[i];
    const ControlState& want = wanted[i];
    if (want.check >= 0 && want.check != have.check) out.push_back({ControlOpKind::Check, want.id, want.check, {}});
    // An open drop-down list is never changed under the user's pointer.
    if (have.dropped) continue;
    if (want.selection >= 0 && want.selection != have.selection) {
      out.push_back({ControlOpKind::Select, want.id, want.selection, {}});
    }
    if (want.enabled >= 0 && want.enabled != have.enabled) {
      out.push_back({ControlOpKind::Enable, want.id, want.enabled, {}});
    }
    if (want.has_text && want.text != have.text) out.push_back({ControlOpKind::Text, want.id, 0, want.text});
  }
}

// The layout measures these texts: the update button's caption sets its width, and an empty
// outside line drops its row. The city box is not here, as its size does not depend on its text.
bool text_decides_layout(std::uint16_t id) {
  switch (static_cast<C>(id)) {
    case C::TypeNote:
    case C::CityStatus:
    case C::Outside:
    case C::Credits:
    case C::UpdateStatus:
    case C::UpdateButton:
    case C::TreeCount:
      return true;
    default:
      return false;
  }
}

bool layout_due(LayoutInputs& inputs, const LayoutValues& now, bool watched_text_changed) {
  // The layout that runs for a changed text sees the values of now too, so they are stored
  // either way: otherwise the mark of a new window would lay it out once more at the next
  // refresh, in which nothing changed.
  const bool due = watched_text_changed || inputs.due || !(inputs.values == now);
  inputs.due = false;
  inputs.values = now;
  return due;
}

// Idle and UpToDate name the running program's version, Ready and Available the version in the
// update line, which must be filled for those two.
std::string update_status_text(const UpdateLine& u) {
  switch (u.state) {
    case UpdateState::Idle:
    case UpdateState::UpToDate: return fill_update_text(tr("upd.latest"), PROGRAM_VERSION);
    case UpdateState::Checking: return std::string(tr("upd.checking"));
    case UpdateState::Failed: return std::string(tr("upd.failed"));
    case UpdateState::Ready: return fill_update_text(tr("upd.ready"), u.version);
    case UpdateState::Available: return fill_update_text(tr("upd.available"), u.version);
  }
  return {};
}

// Gives a key for tr, not the caption itself. An available update keeps the check caption until it
// is Ready.
std::string_view update_button_key(const UpdateLine& u) {
  return u.state == UpdateState::Ready ? "set.update_restart" : "set.update_check";
}

}  // namespace korvel
