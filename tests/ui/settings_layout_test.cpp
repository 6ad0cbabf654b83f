/*
 * Runs settings_layout_of on fixed window measurements and a FakeMeasure, then checks the
 * positions, sizes and visibility in the placements it returns. The tests build their input with
 * input(), change captions through m.texts, and find controls with at() or shown(). A caption has
 * to be set before the layout call it should affect. Several tests compare two layouts, which pins
 * how far a row moves instead of where it stands.
 */
#include "ui/settings_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "support/fake_measure.h"
#include "ui/settings_controls.h"
#include "ui/settings_view.h"

namespace korvel {
namespace {

using C = SettingsControl;
using test::FakeMeasure;

// Scales the 96 dpi sizes, so a case states just the dpi, the page and the conditions. At 96 they
// stay 16, 13, 23 and 25, the numbers the expectations below are worked out from.
LayoutInput input(std::uint32_t dpi, std::uint32_t page, LayoutConditions when = {}) {
  LayoutInput in;
  in.dpi = dpi;
  in.font_height = scale_px(16, dpi);
  in.check_width = scale_px(13, dpi);
  in.list_closed = scale_px(23, dpi);
  in.tab_display_top = scale_px(25, dpi);
  in.page = page;
  in.when = when;
  return in;
}

// Gives null for a control without a placement. The pointer leads into l.placements, so the layout
// has to outlive it.
const ControlPlacement* at(const SettingsLayout& l, C id) {
  for (const ControlPlacement& p : l.placements) {
    if (p.id == id_of(id)) return &p;
  }
  return nullptr;
}

// A control without a placement counts as hidden, just like one placed with shown false.
bool shown(const SettingsLayout& l, C id) {
  const ControlPlacement* p = at(l, id);
  return p != nullptr && p->shown;
}

TEST(SettingsLayout, LengthsScaleWithTheDpi) {
  EXPECT_EQ(scale_px(SETTINGS_LEFT, 96), 28);
  EXPECT_EQ(scale_px(SETTINGS_LEFT, 144), 42);
  EXPECT_EQ(scale_px(SETTINGS_RIGHT, 144), 768);
  // 120 dpi is a factor of 1.25, so 28 becomes 35 and 540 becomes 675.
  EXPECT_EQ(scale_px(SETTINGS_LEFT, 120), 35);
  EXPECT_EQ(scale_px(SETTINGS_CLIENT_WIDTH, 120), 675);
  FakeMeasure m(scale_px(16, 144));
  // Both layouts share a measure with the 144 dpi line height; that is enough here, as the checks
  // are on widths and horizontal positions.
  const SettingsLayout l96 = settings_layout_of(input(96, 0), m);
  const SettingsLayout l144 = settings_layout_of(input(144, 0), m);
  EXPECT_EQ(l96.client_width, 540);
  EXPECT_EQ(l144.client_width, 810);
  EXPECT_EQ(at(l144, C::Snowing)->x, 42);
  const ControlPlacement* clear = at(l144, C::Clear);
  EXPECT_EQ(clear->x + clear->width, 768);
}

struct RowsCase {
  const char* what;
  // The flags stand, in order, for Auto on, a typed city, a running search, the GPU note and the
  // reports note.
  LayoutConditions when;
  // False blanks the Outside caption, which hides that row even with Auto on.
  bool outside_text;
  std::vector<C> visible;
  std::vector<C> hidden;
};

TEST(SettingsLayout, OptionalRowsOfTheSnowPage) {
  const RowsCase cases[] = {
      {"auto off", {}, true, {C::Snowing, C::SnowType, C::Fullscreen, C::Clear},
       {C::Where, C::City, C::CityFind, C::CityStatus, C::CityProgress, C::Outside, C::Credits}},
      {"auto on, this computer", {true, false, false, false, false}, true,
       {C::WhereLabel, C::Where, C::Outside, C::Credits}, {C::City, C::CityFind, C::CityStatus, C::CityProgress}},
      {"auto on, no outside line", {true, false, false, false, false}, false, {C::Where, C::Credits}, {C::Outside}},
      {"a typed city", {true, true, false, false, false}, true, {C::City, C::CityFind, C::CityStatus},
       {C::CityProgress}},
      {"a search runs", {true, true, true, false, false}, true, {C::CityProgress, C::CityStatus}, {}},
      // A typed city, its search running, with Auto off: the refresh's values show no city row.
      {"city without auto", layout_conditions({false, true, false, true, 0}, false), true, {},
       {C::City, C::CityProgress}},
  };
  for (const RowsCase& c : cases) {
    // A new measure for each case keeps a blanked caption from reaching the next one.
    FakeMeasure m(16);
    if (!c.outside_text) m.texts[id_of(C::Outside)] = "";
    const SettingsLayout l = settings_layout_of(input(96, 0, c.when), m);
    for (const C id : c.visible) EXPECT_TRUE(shown(l, id)) << c.what << " " << id_of(id);
    for (const C id : c.hidden) EXPECT_FALSE(shown(l, id)) << c.what << " " << id_of(id);
    // Controls of the other pages are hidden.
    EXPECT_FALSE(shown(l, C::Language)) << c.what;
    EXPECT_FALSE(shown(l, C::TreeOn)) << c.what;
  }
}

TEST(SettingsLayout, TheSearchBarSitsBesideTheIndentedStatus) {
  FakeMeasure m(16);
  const SettingsLayout l = settings_layout_of(input(96, 0, {true, true, true, false, false}), m);
  const ControlPlacement* bar = at(l, C::CityProgress);
  const ControlPlacement* status = at(l, C::CityStatus);
  // The 44 is the bar's 36 and a gap of 8. Without a search the status goes back to the left edge,
  // as the idle layout shows.
  EXPECT_EQ(status->x, 28 + 44);
  EXPECT_EQ(bar->x, 28);
  EXPECT_EQ(bar->width, 36);
  EXPECT_EQ(bar->height, 8);
  EXPECT_EQ(bar->y, status->y + (16 - 8) / 2);
  const SettingsLayout idle = settings_layout_of(input(96, 0, {true, true, false, false, false}), m);
  EXPECT_EQ(at(idle, C::CityStatus)->x, 28);
}

TEST(SettingsLayout, TheReportsNoteAndTheGpuNoteMoveTheRowsBelow) {
  FakeMeasure m(16);
  const SettingsLayout plain = settings_layout_of(input(96, 1), m);
  EXPECT_FALSE(shown(plain, C::ReportsNote));
  EXPECT_FALSE(shown(plain, C::GpuNote));
  const SettingsLayout with_note = settings_layout_of(input(96, 1, {false, false, false, false, true}), m);
  // Asserted, since the lines below read the note's placement.
  ASSERT_TRUE(shown(with_note, C::ReportsNote));
  // The check box's gap drops from 14 to 4 and the note (16 high) and its gap of 14 come in.
  EXPECT_EQ(at(with_note, C::ReportsNote)->y, at(with_note, C::Reports)->y + at(with_note, C::Reports)->height + 4);
  EXPECT_EQ(at(with_note, C::Updates)->y - at(plain, C::Updates)->y, 4 + 16 + 14 - 14);
  const ControlPlacement* note = at(with_note, C::ReportsNote);
  // The note lines up with the check box's caption: left edge 28, box 13, gap 5. That leaves it
  // 466 wide up to the right edge at 512.
  EXPECT_EQ(note->x, 28 + 13 + 5);
  EXPECT_EQ(note->x + note->width, 512);
  const SettingsLayout gpu = settings_layout_of(input(96, 1, {false, false, false, true, false}), m);
  EXPECT_TRUE(shown(gpu, C::GpuNote));
}

TEST(SettingsLayout, RadioButtonsWrapOntoASecondLine) {
  FakeMeasure m(16);
  // Laid out before the captions grow, as the baseline for the shifts checked at the end.
  const SettingsLayout short_texts = settings_layout_of(input(96, 0), m);
  const ControlPlacement* first = at(short_texts, C::Light);
  EXPECT_EQ(at(short_texts, C::Auto)->y, first->y);  // all five on one line
  // Five captions of 12 characters: 13 + 5 + 84 + 4 = 106 wide each, 18 apart: four fit in 484.
  for (const C r : {C::Light, C::Medium, C::Heavy, C::Blizzard, C::Auto}) m.texts[id_of(r)] = "twelve chars";
  const SettingsLayout wrapped = settings_layout_of(input(96, 0), m);
  const std::int32_t ch = 16 + 4;
  // Four buttons take 4 * 106 + 3 * 18 = 478 of the 484. A fifth would need 602, so Auto alone
  // starts a second line.
  EXPECT_EQ(at(wrapped, C::Blizzard)->y, at(wrapped, C::Light)->y);
  EXPECT_EQ(at(wrapped, C::Auto)->y, at(wrapped, C::Light)->y + ch + 4);
  EXPECT_EQ(at(wrapped, C::Auto)->x, 28);
  EXPECT_EQ(at(wrapped, C::Medium)->x, 28 + 106 + 18);
  // Every row below moves down by the added line.
  EXPECT_EQ(at(wrapped, C::SnowType)->y - at(short_texts, C::SnowType)->y, ch + 4);
  EXPECT_EQ(at(wrapped, C::Clear)->y - at(short_texts, C::Clear)->y, ch + 4);
}

TEST(SettingsLayout, LongCaptionsWrapAndMakeTheirRowsTaller) {
  FakeMeasure m(16);
  const SettingsLayout one_line = settings_layout_of(input(96, 0), m);
  m.texts[id_of(C::Fullscreen)] = std::string(100, 'x');  // 700 px at 466 wide: two lines
  m.texts[id_of(C::ClearLabel)] = std::string(70, 'x');   // 490 px beside a 96 px button: two lines
  const SettingsLayout wrapped = settings_layout_of(input(96, 0), m);
  const ControlPlacement* check = at(wrapped, C::Fullscreen);
  EXPECT_EQ(check->width, 484);
  // The extra 4 is added once for the control, not for each line: one line is 20 high and two are
  // 36, so the row below moves by 16.
  EXPECT_EQ(check->height, 2 * 16 + 4);
  EXPECT_EQ(at(wrapped, C::Maximized)->y - at(one_line, C::Maximized)->y, 16);
  const ControlPlacement* label = at(wrapped, C::ClearLabel);
  // The label gets what the button and a gap of 12 leave: 376, too narrow for 490 on one line.
  EXPECT_EQ(label->width, 484 - 12 - 96);
  EXPECT_EQ(label->height, 32);
  // The button is centred beside the two lines.
  const ControlPlacement* button = at(wrapped, C::Clear);
  EXPECT_EQ(button->y - label->y, (32 - 26) / 2);
}

TEST(SettingsLayout, ListsTakeTheirDroppedHeightAndTheTabLeavesRoomAtTheTop) {
  FakeMeasure m(16);
  const SettingsLayout l = settings_layout_of(input(96, 1), m);
  const ControlPlacement* list = at(l, C::Wallpaper);
  // The height covers the dropped list, while its row counts only the closed height of 24, as the
  // label's centring below shows.
  EXPECT_EQ(list->height, 240);
  EXPECT_EQ(list->width, 200);
  EXPECT_EQ(list->x + list->width, 512);
  EXPECT_EQ(list->y, 25 + 4);
  EXPECT_EQ(at(l, C::WallpaperLabel)->y, 25 + 4 + (24 - 16) / 2);  // centred beside the closed list
}

TEST(SettingsLayout, TheClientAreaIsAsTallAsTheTallestPage) {
  FakeMeasure m(16);
  const SettingsLayout snow = settings_layout_of(input(96, 0), m);
  const SettingsLayout general = settings_layout_of(input(96, 1), m);
  const SettingsLayout tree = settings_layout_of(input(96, 2), m);
  // The height must not depend on the page shown, or switching tabs would call for another window
  // size.
  EXPECT_EQ(snow.client_height, general.client_height);
  EXPECT_EQ(snow.client_height, tree.client_height);
  // Each layout fills in the heights of all three pages, indexed by page number, whichever page it
  // shows.
  EXPECT_EQ(snow.client_height, *std::max_element(snow.page_heights, snow.page_heights + 3));
  // The tree page has its two separators.
  EXPECT_EQ(tree.separators.size(), 2u);
  EXPECT_TRUE(snow.separators.empty());
  const ControlPlacement* note = at(tree, C::EditNote);
  // The note is the lowest control of the tree page, with a margin of 26 under it.
  EXPECT_EQ(tree.page_heights[2], note->y + note->height + 26);
}

TEST(SettingsLayout, ASecondLayoutWithTheSameInputsTouchesNothing) {
  FakeMeasure m(16);
  const SettingsLayout first = settings_layout_of(input(96, 0), m);
  // With nothing applied before, every placement counts as a change, the hidden ones included.
  EXPECT_EQ(placements_to_apply({}, first.placements).size(), first.placements.size());
  const SettingsLayout again = settings_layout_of(input(96, 0), m);
  EXPECT_TRUE(placements_to_apply(first.placements, again.placements).empty());
  // Switching pages shows one page's controls and hides the other's, nothing else.
  const SettingsLayout general = settings_layout_of(input(96, 1), m);
  for (const ControlPlacement& p : placements_to_apply(first.placements, general.placements)) {
    // Tree page controls are hidden in both layouts, so one turning up here would mean an
    // unchanged placement was applied again. The lookup is dereferenced directly, so each placed
    // id has to be known to find_control.
    const SettingsPage page = find_control(p.id)->page;
    EXPECT_TRUE(page == SettingsPage::Snow || page == SettingsPage::General) << p.id;
  }
}

}  // namespace
}  // namespace korvel
