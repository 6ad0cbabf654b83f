/*
 * Checks how the settings window's state becomes what the window shows, without opening a window.
 * Most tests fill a RefreshState by hand, pass it to settings_view and look up single controls by
 * id in the result, next to the marquee, the place item count and the layout flags. Others go on
 * from there: two views are compared to get the control operations, and layout inputs are compared
 * to decide on a new layout. The last tests start earlier, from settings text, and end with the
 * language and wallpaper lists.
 */
#include "ui/settings_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/settings.h"
#include "core/version.h"
#include "reports/reports.h"
#include "ui/settings_controls.h"

namespace korvel {
namespace {

using C = SettingsControl;

// Returns a reference into the view, so a call on a temporary view must use the result within the
// same expression. A missing control is recorded as a failure without ending the test, and the
// static default lets the caller's field access go on.
const ControlState& at(const SettingsView& v, C id) {
  for (const ControlState& c : v.controls) {
    if (c.id == id_of(id)) return c;
  }
  static const ControlState none;
  ADD_FAILURE() << "no control " << id_of(id);
  return none;
}

// Returns a copy, so the text outlives a temporary view passed in as v.
std::string text_of(const SettingsView& v, C id) { return at(v, id).text; }

// The typed text is separate from the state because city_note takes it as its own argument and
// compares it with the stored city.
struct CityCase {
  const char* what;
  RefreshState state;
  std::string edit;
  CityNote want;
};

// Starts from a default state each time, so a test that assigns a new city_state over an old one
// also loses weather_on, place_is_city and the edit fields it had set.
RefreshState city_state(std::string city, bool searching = false, CityStatus status = CityStatus::Found,
                        std::optional<std::string> found = std::nullopt) {
  RefreshState s;
  s.city_text = std::move(city);
  s.city_searching = searching;
  s.city_status = status;
  s.found_name = std::move(found);
  return s;
}

TEST(SettingsView, CityStatus) {
  RefreshState shot_notfound;
  shot_notfound.shot_all = true;
  shot_notfound.shot_city = "notfound";
  RefreshState shot_empty;
  shot_empty.shot_all = true;
  // Typing is judged on the cleaned text: " Lviv " loses its outer blanks and "Lv\tiv" its tab, so
  // both still equal the stored "Lviv" and keep the Found note. "Kyiv" differs, and the hint then
  // replaces the earlier result.
  const CityCase cases[] = {
      {"no city stored", city_state(""), "", CityNote::Hint},
      {"a search runs", city_state("Lviv", true), "Lviv", CityNote::Looking},
      {"the user types", city_state("Lviv", false, CityStatus::Found, "Lviv, Ukraine"), "Kyiv", CityNote::Hint},
      {"found", city_state("Lviv", false, CityStatus::Found, "Lviv, Ukraine"), " Lviv ", CityNote::Found},
      {"a pasted tab is no typing", city_state("Lviv", false, CityStatus::Found, "Lviv"), "Lv\tiv", CityNote::Found},
      {"offline", city_state("Lviv", false, CityStatus::Failed), "Lviv", CityNote::Offline},
      {"not found", city_state("Lviv", false, CityStatus::NotFound), "Lviv", CityNote::NotFound},
      {"shot: notfound", shot_notfound, "", CityNote::NotFound},
      {"shot: no city", shot_empty, "", CityNote::Found},
  };
  for (const CityCase& c : cases) EXPECT_EQ(city_note(c.state, c.edit), c.want) << c.what;
}

TEST(SettingsView, CityTextsAndTheBar) {
  RefreshState s = city_state("Lviv", true);
  s.weather_on = true;
  s.place_is_city = true;
  SettingsView v = settings_view(s);
  EXPECT_EQ(text_of(v, C::CityStatus), "Looking up Lviv\u2026");
  EXPECT_TRUE(v.marquee);
  EXPECT_EQ(at(v, C::CityFind).enabled, 0);
  EXPECT_EQ(text_of(v, C::City), "Lviv");
  s = city_state("Lviv", false, CityStatus::Found, "Lviv, Lviv Oblast, Ukraine");
  v = settings_view(s);
  EXPECT_EQ(text_of(v, C::CityStatus), "\u2713 Lviv, Lviv Oblast, Ukraine");
  EXPECT_FALSE(v.marquee);
  // While the user types, the box keeps the typing.
  s.edit_focused = true;
  // "Kyi" no longer matches the stored "Lviv", so the status line goes back to the hint although a
  // found name is still in the state.
  s.edit_text = "Kyi";
  v = settings_view(s);
  // The city box is left out of the view altogether instead of being listed with the stored name,
  // so the view holds nothing that could replace the half-typed text.
  EXPECT_TRUE(std::none_of(v.controls.begin(), v.controls.end(),
                           [](const ControlState& c) { return c.id == id_of(C::City); }));
  EXPECT_EQ(text_of(v, C::CityStatus), "Type a city and press Find.");
}

TEST(SettingsView, TheScreenshotSampleCity) {
  RefreshState s;
  s.shot_all = true;
  // The sample comes from shot_city alone: city_text and city_searching are never set here, yet
  // the box, the status line and the marquee act as if a search for Lviv were running.
  s.shot_city = "looking";
  SettingsView v = settings_view(s);
  EXPECT_EQ(text_of(v, C::City), "Lviv");
  EXPECT_EQ(text_of(v, C::CityStatus), "Looking up Lviv\u2026");
  EXPECT_TRUE(v.marquee);
  EXPECT_EQ(text_of(v, C::Outside), "");
  EXPECT_EQ(text_of(v, C::Credits), std::string(tr("set.credit")) + "\n" + std::string(tr("set.credit.osm")));
  EXPECT_TRUE(v.layout.auto_rows);
  EXPECT_TRUE(v.layout.typed_city);
  s.shot_city = "found";
  v = settings_view(s);
  EXPECT_EQ(text_of(v, C::CityStatus), "\u2713 Lviv, Lviv Oblast, Ukraine");
  EXPECT_EQ(text_of(v, C::Outside),
            "Lviv, Lviv Oblast, Ukraine now: light snow, \u22123\u00a0\u00b0C, wind from the north");
  s.shot_city = "notfound";
  EXPECT_EQ(text_of(settings_view(s), C::City), "Lvivv");
}

TEST(SettingsView, SnowPage) {
  RefreshState s;
  s.snowing = false;
  // Both numbers lie past the last choice and must land on it: intensity 7 checks Blizzard, and
  // kind 9 selects item 4 with the icy description.
  s.intensity = 7;
  s.snow_kind = 9;
  SettingsView v = settings_view(s);
  EXPECT_EQ(at(v, C::Snowing).check, 0);
  EXPECT_EQ(at(v, C::Blizzard).check, 1);
  EXPECT_EQ(at(v, C::Auto).check, 0);
  EXPECT_EQ(at(v, C::SnowType).selection, 4);
  EXPECT_EQ(at(v, C::SnowType).enabled, 1);
  EXPECT_EQ(text_of(v, C::TypeNote), tr("type.icy.desc"));
  EXPECT_FALSE(v.layout.auto_rows);
  // Auto with a forecast in hand: the weather picks the kind.
  s.weather_on = true;
  s.weather_in_hand = true;
  v = settings_view(s);
  EXPECT_EQ(at(v, C::Auto).check, 1);
  // The stored intensity is still 7, but Auto takes the check mark from the manual level.
  EXPECT_EQ(at(v, C::Blizzard).check, 0);
  EXPECT_EQ(at(v, C::SnowType).enabled, 0);
  EXPECT_EQ(text_of(v, C::TypeNote), tr("set.type_auto"));
  // weather_in_hand stays true here, so a forecast alone does not lock the list; Auto has to be on
  // as well.
  s.weather_on = false;
  EXPECT_EQ(at(settings_view(s), C::SnowType).enabled, 1);
}

TEST(SettingsView, GeneralPageAndTheUpdateLine) {
  RefreshState s;
  // State 2 is the processor after a graphics failure and state 1 the processor by choice, as the
  // optional-rows table below has it; the box is checked for 2 too.
  s.renderer_state = 2;
  s.choices.lang = Lang::Uk;
  s.choices.wallpaper = 3;
  s.choices.reports = false;
  SettingsView v = settings_view(s);
  EXPECT_EQ(at(v, C::Language).selection, 5);
  EXPECT_EQ(at(v, C::Wallpaper).selection, 3);
  EXPECT_EQ(at(v, C::Cpu).check, 1);
  EXPECT_EQ(at(v, C::Reports).check, 0);
  EXPECT_EQ(at(v, C::Updates).check, 1);
  EXPECT_EQ(text_of(v, C::UpdateStatus), fmt::format("Korvel {} is the latest version.", PROGRAM_VERSION));
  EXPECT_EQ(text_of(v, C::UpdateButton), "Check now");
  s.update = {UpdateState::Ready, "1.3.0"};
  v = settings_view(s);
  EXPECT_EQ(text_of(v, C::UpdateStatus), "Korvel 1.3.0 is ready to install.");
  EXPECT_EQ(text_of(v, C::UpdateButton), "Restart to update");
}

// Only the last tree gets the given height, switch and lights; the others keep their defaults. The
// count must be at least 1, because back() needs an element, and order is rebuilt to name each
// index once, so a count of 2 gives 0, 1.
TreeConfig trees(float h, bool on, Lights lights = Lights::Warm, std::size_t count = 1) {
  TreeConfig c;
  c.trees.assign(count, TreeSpec{});
  c.order.clear();
  for (std::size_t i = 0; i < count; ++i) c.order.push_back(i);
  c.trees.back().h = h;
  c.trees.back().on = on;
  c.trees.back().lights = lights;
  return c;
}

TEST(SettingsView, TreePage) {
  struct SizeCase {
    float h;
    C radio;
  };
  // A height need not match a preset exactly: 0.184 still counts as Small, while 0.19 is already
  // far enough away to be a custom size.
  for (const SizeCase c : {SizeCase{0.184f, C::Small}, {0.19f, C::CustomSize}, {0.26f, C::MediumSize},
                           {0.36f, C::Large}}) {
    RefreshState s;
    s.trees = trees(c.h, true);
    EXPECT_EQ(at(settings_view(s), c.radio).check, 1) << c.h;
  }
  RefreshState s;
  // The last of the two trees has its lights off, and the page follows that tree: the pattern list
  // and its label are disabled while the needles stay open to change.
  s.trees = trees(0.26f, true, Lights::Off, 2);
  SettingsView v = settings_view(s);
  EXPECT_EQ(text_of(v, C::TreeCount), "2 trees · Shift-click a tree on the desktop to edit it");
  EXPECT_EQ(at(v, C::PatternList).enabled, 0);
  EXPECT_EQ(at(v, C::PatternLabel).enabled, 0);
  EXPECT_EQ(at(v, C::CustomSize).enabled, 0);
  EXPECT_EQ(at(v, C::NeedlesList).enabled, 1);
  s.trees = trees(0.26f, false);
  v = settings_view(s);
  EXPECT_EQ(text_of(v, C::TreeCount), tr("tree.count_one"));
  for (const ControlState& c : v.controls) {
    const ControlSpec* spec = find_control(c.id);
    // With the tree off, the rest of its page must be disabled. The switch itself and the count
    // line are exempt, and controls of other pages do not depend on the tree.
    if (spec->page != SettingsPage::Tree || c.id == id_of(C::TreeOn) || c.id == id_of(C::TreeCount)) continue;
    EXPECT_EQ(c.enabled, 0) << c.id;
  }
  // A dragged tree adds the third place item and selects it.
  s.trees.trees[0].place = {TreePlaceKind::At, 0.4f};
  v = settings_view(s);
  EXPECT_EQ(v.place_items, 3u);
  EXPECT_EQ(at(v, C::Place).selection, 2);
  // Once the tree is back at a named place, the third item must go again, or the list would offer
  // a dragged position that no longer exists.
  s.trees.trees[0].place = {TreePlaceKind::Left, 0};
  v = settings_view(s);
  EXPECT_EQ(v.place_items, 2u);
  EXPECT_EQ(at(v, C::Place).selection, 0);
}

TEST(SettingsView, ARefreshWithNoChangeSendsNothing) {
  RefreshState s;
  s.weather_on = true;
  const SettingsView v = settings_view(s);
  std::vector<ControlOp> ops;
  diff_controls(v.controls, v.controls, ops);
  EXPECT_TRUE(ops.empty());
  // What a fresh window holds: nothing checked, no selection, everything enabled, no texts.
  std::vector<ControlState> fresh;
  for (const ControlState& c : v.controls) fresh.push_back({c.id, 0, -1, 1, c.has_text, "", false});
  diff_controls(fresh, v.controls, ops);
  EXPECT_FALSE(ops.empty());
  // A dropped-down list keeps its selection and enabled state.
  std::vector<ControlState> dropped = v.controls;
  for (ControlState& c : dropped) {
    if (c.id == id_of(C::SnowType)) {
      c.selection = 0;
      c.enabled = 0;
      // The mark sits on the window's side of the comparison, the first argument, and holds back
      // both differences set above.
      c.dropped = true;
    }
  }
  ops.clear();
  diff_controls(dropped, v.controls, ops);
  EXPECT_TRUE(ops.empty());
  dropped = v.controls;
  // Turns 0 into 1 or 1 into 0, so the held state differs from the view in exactly one field
  // whatever the default is.
  dropped[0].check = 1 - dropped[0].check;
  ops.clear();
  diff_controls(dropped, v.controls, ops);
  ASSERT_EQ(ops.size(), 1u);
  // The operation carries the value wanted by the view, not the one held: if the view says 1 and
  // the window holds 0, a 1 is sent.
  EXPECT_EQ(ops[0], (ControlOp{ControlOpKind::Check, id_of(C::Snowing), v.controls[0].check, {}}));
}

TEST(SettingsView, LayoutDecision) {
  // layout_due changes this object: it remembers the values of the last layout and clears the due
  // mark, so the order of the calls below matters and an equal second call gives false.
  LayoutInputs in;
  const LayoutValues a{true, false, true, false, 0};
  EXPECT_TRUE(layout_due(in, a, false));  // a new window
  EXPECT_FALSE(layout_due(in, a, false));
  EXPECT_TRUE(layout_due(in, a, true));  // a watched text changed
  EXPECT_FALSE(layout_due(in, a, false));
  in.due = true;
  EXPECT_TRUE(layout_due(in, a, true));  // the layout for the text clears the mark of a new window
  EXPECT_FALSE(layout_due(in, a, false));
  LayoutValues b = a;
  // One differing value is enough for a new layout, without the due mark or a changed text.
  b.marquee = true;
  EXPECT_TRUE(layout_due(in, b, false));
  EXPECT_FALSE(layout_due(in, b, false));
  in.due = true;  // a tab change
  EXPECT_TRUE(layout_due(in, b, false));
  EXPECT_TRUE(text_decides_layout(id_of(C::TreeCount)));
  EXPECT_FALSE(text_decides_layout(id_of(C::City)));
}

// The optional rows follow from the program's state through the view alone, so the layout
// and the refresh that decides whether to lay out again cannot disagree.
TEST(SettingsView, TheOptionalRowsOfAState) {
  struct Case {
    const char* what;
    bool weather_on, place_is_city, shot_all, searching;
    std::uint8_t renderer_state;
    bool reports_note;
    // The wanted flags are in the order auto_rows, city_rows, searching, gpu_note, reports_note.
    // The last one does not come from the state; it is handed to layout_conditions directly.
    LayoutConditions want;
  };
  const Case cases[] = {
      {"auto off", false, false, false, false, 0, false, {false, false, false, false, false}},
      {"a typed city without auto", false, true, false, false, 0, false, {false, false, false, false, false}},
      {"auto at this computer", true, false, false, false, 0, false, {true, false, false, false, false}},
      {"auto at a typed city", true, true, false, false, 0, false, {true, true, false, false, false}},
      {"the city search runs", true, true, false, true, 0, false, {true, true, true, false, false}},
      {"the screenshot mode shows everything", false, false, true, false, 0, false, {true, true, false, false, false}},
      {"cpu by choice", false, false, false, false, 1, false, {false, false, false, false, false}},
      {"cpu after a gpu failure", false, false, false, false, 2, false, {false, false, false, true, false}},
      {"the reports box changed", false, false, false, false, 0, true, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    RefreshState s;
    s.weather_on = c.weather_on;
    s.place_is_city = c.place_is_city;
    s.shot_all = c.shot_all;
    s.renderer_state = c.renderer_state;
    if (c.searching) {
      s.city_text = "Lviv";
      // The box must hold the same text as the stored city, or the view takes it for typing and
      // shows the hint instead of the running search.
      s.edit_text = "Lviv";
      s.city_searching = true;
    }
    const LayoutConditions got = layout_conditions(settings_view(s).layout, c.reports_note);
    EXPECT_EQ(got.auto_rows, c.want.auto_rows) << c.what;
    EXPECT_EQ(got.city_rows, c.want.city_rows) << c.what;
    EXPECT_EQ(got.searching, c.want.searching) << c.what;
    EXPECT_EQ(got.gpu_note, c.want.gpu_note) << c.what;
    EXPECT_EQ(got.reports_note, c.want.reports_note) << c.what;
  }
}

TEST(SettingsView, PlaceholdersAreFilledInOnePass) {
  // The value put in is itself "{city}". Scanning the result again would find it and replace it
  // without end, so inserted text must not be searched.
  EXPECT_EQ(fill_placeholder("Looking up {city}…", "city", "{city}"), "Looking up {city}…");
  EXPECT_EQ(fill_placeholder("{n} and {n}", "n", "2"), "2 and 2");
  EXPECT_EQ(fill_update_text("{v} over {cur}", "1.3.0"), "1.3.0 over " + std::string(PROGRAM_VERSION));
}

TEST(SettingsView, ChoicesFromTheSettingsText) {
  const SettingsChoices c = settings_choices_from(settings_text_of("wallpaper=old-town\nlang=ja\nreports=0\nupdates=1\n"), true);
  EXPECT_EQ(c, (SettingsChoices{3, Lang::Ja, false, true, true}));
  // Unknown or damaged values give the defaults and nothing else changes.
  const SettingsChoices d = settings_choices_from(settings_text_of("wallpaper=mars\nlang=system\nupdates=0\n=x\n"), false);
  // The unknown wallpaper falls back to 0, lang=system means no language of its own, the missing
  // reports key counts as on, and the line without a key is skipped. The final flag is the
  // function's second argument passed through.
  EXPECT_EQ(d, (SettingsChoices{0, std::nullopt, true, false, false}));
}

TEST(SettingsView, ReportsAndUpdatesShowOffWhereverTheProgramTreatsThemAsOff) {
  // The window showed a "no" it did not understand, or a file it could not read, as on while the
  // program sent no reports and downloaded nothing.
  const struct {
    // A missing key means on, but a key that is present must be understood to count as on. With
    // repeated lines one off is enough: 0 then 1 is off, and so is 1 then a damaged byte.
    SettingsText settings;
    bool reports;
    bool updates;
  } cases[] = {
      {settings_text_of(""), true, true},
      {settings_text_of("reports=1\nupdates=1\n"), true, true},
      {settings_text_of("reports=no\nupdates=off\n"), false, false},
      {settings_text_of("reports=false\nupdates=2\n"), false, false},
      {settings_text_of("reports=0\nreports=1\n"), false, true},
      {settings_text_of("reports=\xFF\nupdates=\xFF\n"), false, false},
      {settings_text_of("reports=1\nreports=\xFF\n"), false, true},
      {[] {
         SettingsText held;
         // The state alone makes the difference here: a file that could not be read turns both
         // choices off, although a missing key would leave them on.
         held.state = SettingsState::Unreadable;
         return held;
       }(),
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.text);
    const SettingsChoices choices = settings_choices_from(c.settings, false);
    EXPECT_EQ(choices.reports, c.reports);
    EXPECT_EQ(choices.updates, c.updates);
    // The window and the crash-report start go by one answer.
    EXPECT_EQ(choices.reports, reports_enabled(c.settings));
  }
}

TEST(SettingsControls, LanguageAndWallpaperItems) {
  EXPECT_EQ(language_item(std::nullopt), 0u);
  EXPECT_EQ(language_item(Lang::En), 1u);
  EXPECT_EQ(language_item(Lang::Es), 2u);
  EXPECT_EQ(language_item(Lang::Ja), 6u);
  EXPECT_EQ(language_of_item(5), Lang::Uk);
  EXPECT_EQ(language_of_item(0), std::nullopt);
  // A Windows combo box reports -1 when nothing is selected, so -1 and numbers past the list must
  // give no language rather than index the table.
  EXPECT_EQ(language_of_item(-1), std::nullopt);
  EXPECT_EQ(language_of_item(9), std::nullopt);
  EXPECT_EQ(wallpaper_name(0), "");
  EXPECT_EQ(wallpaper_name(1), "christmas-village");
  // Index 12 gives the name that wallpaper_item places at 7, so an index past the end still yields
  // a usable name.
  EXPECT_EQ(wallpaper_name(12), "winter-meadow");
  EXPECT_EQ(wallpaper_item("winter-meadow"), 7u);
  const ControlSpec* lang = find_control(id_of(C::Language));
  EXPECT_EQ(item_text(*lang, 0), tr("win.lang.system"));
  EXPECT_EQ(item_text(*lang, 6), "日本語");
}

}  // namespace
}  // namespace korvel
