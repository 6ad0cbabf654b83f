/*
 * Stacks the settings window's controls into rows and turns the rows into client coordinates.
 * RowBuilder measures texts and returns rows whose items count y from the row's top; snow_rows,
 * general_rows and tree_rows list their page's rows from top to bottom. settings_layout_of walks
 * the three pages, so the client height fits the tallest, but shows the current page alone and
 * hides the remaining controls. placements_to_apply then compares two such results and keeps what
 * differs.
 */
#include "ui/settings_layout.h"

#include <algorithm>
#include <array>

#include "ui/settings_controls.h"

namespace korvel {
namespace {

using C = SettingsControl;

// The items' x already counts from the client's left edge, as L is part of it, so
// settings_layout_of shifts y alone. A row that is not shown takes neither height nor gap.
struct Row {
  std::vector<ControlPlacement> items;  // x and y relative to the row's top-left
  std::int32_t height = 0;
  std::int32_t gap = 0;
  bool shown = true;
  bool separator = false;
};

// One page's rows, built with the measured sizes.
class RowBuilder {
 public:
  // The lengths are set in the body because s() reads in_, which is declared after them and would
  // still be unbound in an initialiser list. With H 16 and B 13 at 96 DPI and a closed list of 24,
  // LH is 24, BH 26 and CH 20.
  RowBuilder(const LayoutInput& in, TextMeasure& m) : in_(in), m_(m) {
    L = s(SETTINGS_LEFT);
    R = s(SETTINGS_RIGHT);
    W = R - L;
    H = in.font_height;
    B = in.check_width;
    LH = std::max(in.list_closed, H + s(8));
    BH = std::max(H + s(10), s(26));
    CH = std::max(H, B) + s(4);
  }

  std::int32_t s(std::int32_t v) const { return scale_px(v, in_.dpi); }

  std::int32_t wrapped(std::string_view text, std::int32_t width) {
    return std::max(m_.wrapped_height(text, std::max(width, 1)), 1);
  }
  bool has_text(C id) { return !m_.text(id_of(id)).empty(); }
  std::int32_t width_of(C id) { return m_.text_width(m_.text(id_of(id))); }
  std::int32_t push_width(C id) { return std::max(width_of(id) + s(32), s(96)); }

  // The width follows the caption up to the column's width, and the height follows the caption
  // wrapped beside the box. With B 13 at 96 DPI a caption of 100 gives 122; one of 500 would need
  // 522, so the width stops at 484 and the caption wraps at 466.
  Row check(C id, std::int32_t gap, bool shown = true) {
    const std::int32_t w = std::min(W, B + s(5) + width_of(id) + s(4));
    const std::int32_t h = std::max({wrapped(m_.text(id_of(id)), W - (B + s(5))), H, B}) + s(4);
    return {{{id_of(id), true, L, 0, w, h}}, h, s(gap), shown, false};
  }

  // A label at the left, wrapped beside a list or a push button that ends at R.
  Row label(C label_id, C control, std::int32_t gap, bool shown = true) {
    const bool list = find_control(id_of(control))->kind == ControlKind::List;
    const std::int32_t cw = list ? s(200) : push_width(control);
    const std::int32_t ch = list ? LH : BH;
    const std::int32_t lw = W - s(12) - cw;
    const std::int32_t lh = wrapped(m_.text(id_of(label_id)), lw);
    // The taller of the two sets the row's height and the other is centred in it: a label of 32
    // beside a list of 24 puts the list 4 pixels down.
    const std::int32_t h = std::max(lh, ch);
    return {{{id_of(label_id), true, L, (h - lh) / 2, lw, lh}, {id_of(control), true, R - cw, (h - ch) / 2, cw, ch}},
            h,
            s(gap),
            shown,
            false};
  }

  // The label takes a line of its own and the buttons flow below it. With H 16 and CH 20 at 96
  // DPI, five buttons 100 wide start 118 apart; the fifth would end at 572, past 484, so it opens
  // a second line at y 48 and the row is 68 high.
  Row radios(C label_id, std::span<const C> buttons, std::int32_t gap) {
    Row row;
    row.items.push_back({id_of(label_id), true, L, 0, W, H});
    std::int32_t lines = 1;
    std::int32_t x = L;
    bool first_of_line = true;
    for (const C b : buttons) {
      const std::int32_t w = B + s(5) + width_of(b) + s(4);
      if (!first_of_line && x + w - L > W) {
        ++lines;
        x = L;
      }
      const std::int32_t y = H + s(8) + (lines - 1) * (CH + s(4));
      row.items.push_back({id_of(b), true, x, y, w, CH});
      x += w + s(18);
      first_of_line = false;
    }
    row.height = lines * CH + H + s(8) + (lines - 1) * s(4);
    row.gap = s(gap);
    return row;
  }

  Row note(C id, std::int32_t gap, bool shown = true, std::int32_t x_offset = 0) {
    const std::int32_t x = L + x_offset;
    const std::int32_t w = R - x;
    std::int32_t h = std::max(wrapped(m_.text(id_of(id)), w), H);
    // The outside line keeps room for two lines, so a text that changes between one line and two
    // moves nothing below it.
    if (id == C::Outside) h = std::max(h, 2 * H);
    return {{{id_of(id), true, x, 0, w, h}}, h, s(gap), shown, false};
  }

  Row indented(C id, std::int32_t gap, bool shown = true) { return note(id, gap, shown, B + s(5)); }

  // Note 900 keeps the height of its tallest possible text.
  Row type_note(std::int32_t gap) {
    std::int32_t h = H;
    for (const std::string& t : in_.type_notes) h = std::max(h, wrapped(t, W));
    // The text showing now counts as well, so it fits even when type_notes is empty or lacks it.
    h = std::max(h, wrapped(m_.text(id_of(C::TypeNote)), W));
    return {{{id_of(C::TypeNote), true, L, 0, W, h}}, h, s(gap), true, false};
  }

  Row edit(std::int32_t gap, bool shown) {
    const std::int32_t bw = push_width(C::CityFind);
    const std::int32_t eh = H + s(10);
    return {{{id_of(C::City), true, L, (BH - eh) / 2, W - s(8) - bw, eh}, {id_of(C::CityFind), true, R - bw, 0, bw, BH}},
            BH,
            s(gap),
            shown,
            false};
  }

  // The bar sits level with the first line of the city status above it, in the room that the
  // status leaves while a search runs.
  Row progress(const Row& status, bool shown) {
    // The flow already stands below the status and its gap, so both are taken back. A status 16
    // high with gap 10 and H 16 gives -26 + 4 = -22 at 96 DPI, which puts the bar 4 below the
    // status's top. Height and gap of 0 leave the next row where it was.
    const std::int32_t y = -(status.height + status.gap) + (H - s(8)) / 2;
    return {{{id_of(C::CityProgress), true, L, y, s(36), s(8)}}, 0, 0, shown, false};
  }

  Row separator(std::int32_t gap) { return {{}, s(1), s(gap), true, true}; }

  std::int32_t L, R, W, H, B, LH, BH, CH;

 private:
  const LayoutInput& in_;
  TextMeasure& m_;
};

std::vector<Row> snow_rows(RowBuilder& b, const LayoutConditions& c) {
  static constexpr C AMOUNTS[] = {C::Light, C::Medium, C::Heavy, C::Blizzard, C::Auto};
  std::vector<Row> rows;
  rows.push_back(b.check(C::Snowing, 14));
  rows.push_back(b.radios(C::AmountLabel, AMOUNTS, 14));
  rows.push_back(b.label(C::TypeLabel, C::SnowType, 6));
  rows.push_back(b.type_note(14));
  rows.push_back(b.label(C::WhereLabel, C::Where, 8, c.auto_rows));
  rows.push_back(b.edit(6, c.city_rows));
  rows.push_back(b.note(C::CityStatus, 10, c.city_rows, c.searching ? b.s(44) : 0));
  // This has to follow the status row directly, since the bar is placed from that row's height and
  // gap.
  rows.push_back(b.progress(rows.back(), c.city_rows && c.searching));
  // An empty outside line takes no room.
  rows.push_back(b.note(C::Outside, 4, c.auto_rows && b.has_text(C::Outside)));
  rows.push_back(b.note(C::Credits, 14, c.auto_rows));
  rows.push_back(b.check(C::Fullscreen, 14));
  rows.push_back(b.check(C::Maximized, 14));
  rows.push_back(b.label(C::ClearLabel, C::Clear, 20));
  return rows;
}

std::vector<Row> general_rows(RowBuilder& b, const LayoutConditions& c) {
  std::vector<Row> rows;
  rows.push_back(b.label(C::WallpaperLabel, C::Wallpaper, 14));
  rows.push_back(b.label(C::LanguageLabel, C::Language, 14));
  rows.push_back(b.check(C::Autostart, 14));
  // The larger gap moves to the note when it shows, as a hidden note brings no gap of its own.
  rows.push_back(b.check(C::Cpu, c.gpu_note ? 4 : 14));
  rows.push_back(b.indented(C::GpuNote, 14, c.gpu_note));
  rows.push_back(b.check(C::Reports, c.reports_note ? 4 : 14));
  rows.push_back(b.indented(C::ReportsNote, 14, c.reports_note));
  rows.push_back(b.check(C::Updates, 4));
  rows.push_back(b.indented(C::UpdatesNote, 14));
  rows.push_back(b.label(C::UpdateStatus, C::UpdateButton, 14));
  return rows;
}

std::vector<Row> tree_rows(RowBuilder& b) {
  static constexpr C SIZES[] = {C::Small, C::MediumSize, C::Large, C::CustomSize};
  std::vector<Row> rows;
  rows.push_back(b.check(C::TreeOn, 4));
  rows.push_back(b.indented(C::TreeCount, 14));
  rows.push_back(b.label(C::StyleLabel, C::Style, 14));
  rows.push_back(b.radios(C::SizeLabel, SIZES, 4));
  rows.push_back(b.note(C::SizeNote, 14));
  rows.push_back(b.label(C::PlaceLabel, C::Place, 4));
  rows.push_back(b.note(C::PlaceNote, 14));
  rows.push_back(b.separator(14));
  rows.push_back(b.label(C::NeedlesLabel, C::NeedlesList, 14));
  rows.push_back(b.label(C::LightsLabel, C::LightsList, 14));
  rows.push_back(b.label(C::PatternLabel, C::PatternList, 14));
  rows.push_back(b.label(C::OrnamentsLabel, C::OrnamentsList, 14));
  rows.push_back(b.label(C::GarlandLabel, C::GarlandList, 14));
  rows.push_back(b.label(C::TopperLabel, C::TopperList, 14));
  rows.push_back(b.separator(14));
  rows.push_back(b.label(C::EditLabel, C::EditTree, 4));
  rows.push_back(b.note(C::EditNote, 14));
  return rows;
}

}  // namespace

SettingsLayout settings_layout_of(const LayoutInput& in, TextMeasure& measure) {
  RowBuilder b(in, measure);
  std::array<std::vector<Row>, 3> pages = {snow_rows(b, in.when), general_rows(b, in.when), tree_rows(b)};

  SettingsLayout out;
  out.client_width = b.s(SETTINGS_CLIENT_WIDTH);
  const std::uint32_t current = std::min<std::uint32_t>(in.page, 2);
  const std::int32_t top = in.tab_display_top + b.s(4);
  for (std::uint32_t p = 0; p < 3; ++p) {
    std::int32_t y = top;
    std::int32_t bottom = top;
    for (Row& row : pages[p]) {
      if (!row.shown) continue;
      if (p == current) {
        for (ControlPlacement c : row.items) {
          c.y += y;
          // The row made room for the closed list, but a Windows combo box takes its height with
          // the drop-down part included.
          if (find_control(c.id)->kind == ControlKind::List) c.height = b.s(SETTINGS_LIST_DROPPED);
          out.placements.push_back(c);
        }
        if (row.separator) out.separators.push_back(y);
      }
      // The last shown row's gap is left out of the page height. With top 29, a row of 20 with gap
      // 14 and then one of 26, bottom ends at 89 and the page is 115 high at 96 DPI.
      bottom = y + row.height;
      y = bottom + row.gap;
    }
    out.page_heights[p] = bottom + b.s(26);
    out.client_height = std::max(out.client_height, out.page_heights[p]);
  }
  // Everything not placed above is hidden, in creation order.
  for (const ControlSpec& spec : settings_controls()) {
    const std::uint16_t id = id_of(spec.id);
    if (spec.kind == ControlKind::Tab) continue;
    const bool placed = std::any_of(out.placements.begin(), out.placements.end(),
                                    [&](const ControlPlacement& c) { return c.id == id && c.shown; });
    if (!placed) out.placements.push_back({id, false, 0, 0, 0, 0});
  }
  return out;
}

std::vector<ControlPlacement> placements_to_apply(std::span<const ControlPlacement> before,
                                                  std::span<const ControlPlacement> after) {
  std::vector<ControlPlacement> todo;
  for (const ControlPlacement& c : after) {
    const auto old = std::find_if(before.begin(), before.end(),
                                  [&](const ControlPlacement& p) { return p.id == c.id; });
    // A hidden control compares by its hidden state alone, a shown one by place and size too. A
    // control that `before` does not list is applied, hidden or not.
    if (old != before.end() && (c.shown ? *old == c : !old->shown)) continue;
    todo.push_back(c);
  }
  return todo;
}

}  // namespace korvel
