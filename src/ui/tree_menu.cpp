/*
 * Builds the tree edit menu from the configuration, tracks it and applies the chosen id. The last
 * index in the configuration's order names the edited tree. run_tree_menu builds the items from a
 * loaded copy and waits in track_menu; carry_out_tree_menu_command then applies the id, under the
 * trees' lock, to the configuration as it stands by then. Menu and commands share nothing but the
 * id: append_choices packs a look and a value into it, apply_tree_menu_command unpacks them.
 * Random looks come from a keyed hash, so the same key and spec give the same looks.
 */
#include "ui/tree_menu.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/log.h"
#include "tree/tree_config.h"
#include "tree/tree_place.h"
#include "ui/tree_edit.h"

namespace korvel {

namespace {

// Every look of the menu once: its item keys in value order and its submenu caption.
struct LookTable {
  TreeLook look;
  std::string_view caption;
  std::array<std::string_view, 4> keys;
  std::size_t count;
};

// The rows stand in the order of TreeLook, because table_of uses the enum's number as the index; a
// row out of place would show one look's words and set another look. Size keeps an empty row so
// that the looks after it keep their index. Pattern has no caption because its items go into the
// Lights submenu.
constexpr LookTable LOOKS[] = {
    {TreeLook::Needles, "tree.needles", {"tree.n.pine", "tree.n.spruce", "tree.n.frosted", "tree.n.gold"}, 4},
    {TreeLook::Lights, "tree.lights", {"tree.l.warm", "tree.l.colorful", "tree.l.icy", "tree.l.off"}, 4},
    {TreeLook::Ornaments, "tree.ornaments", {"tree.o.baubles", "tree.o.candy", "tree.o.snowflakes", "tree.o.none"}, 4},
    {TreeLook::Topper, "tree.topper", {"tree.t.star", "tree.t.snowflake", "tree.t.angel", "tree.t.none"}, 4},
    {TreeLook::Size, "", {}, 0},
    {TreeLook::Style, "tree.style", {"tree.s.fir", "tree.s.nordic", "tree.s.storybook", ""}, 3},
    {TreeLook::Garland, "tree.garland", {"tree.g.none", "tree.g.ribbon", "tree.g.tinsel", "tree.g.pearls"}, 4},
    {TreeLook::Pattern, "", {"tree.p.steady", "tree.p.twinkle", "tree.p.breathe", "tree.p.chase"}, 4},
};

const LookTable& table_of(TreeLook look) { return LOOKS[static_cast<std::size_t>(look)]; }

constexpr float SIZE_WORD_SLACK = 0.005f;
constexpr float NEW_TREE_H = 0.26f;

MenuItem plain(std::uint16_t id, std::string text, bool checked = false, bool greyed = false) {
  MenuItem it{MenuItemKind::Item, id, std::move(text), checked, {}};
  it.greyed = greyed;
  return it;
}

MenuItem separator() { return {MenuItemKind::Separator, 0, {}, false, {}}; }

// The items of a look in value order, the current value checked.
void append_choices(std::vector<MenuItem>& out, const TreeSpec& spec, TreeLook look, bool greyed) {
  const LookTable& t = table_of(look);
  const std::uint8_t current = tree_look_value(spec, look);
  for (std::size_t i = 0; i < t.count; ++i) {
    // Ten ids are set aside per look: Garland is 6, so its third item gets 100 + 60 + 2 = 162.
    const auto id = static_cast<std::uint16_t>(TREE_CHOICE_FIRST + 10 * static_cast<std::uint16_t>(look) + i);
    out.push_back(plain(id, std::string(tr(t.keys[i])), i == current, greyed));
  }
}

MenuItem look_submenu(const TreeSpec& spec, TreeLook look) {
  MenuItem sub{MenuItemKind::Submenu, 0, std::string(tr(table_of(look).caption)), false, {}};
  append_choices(sub.submenu, spec, look, false);
  // The patterns sit in the Lights submenu but keep ids of their own, 170 to 173.
  if (look == TreeLook::Lights) {
    sub.submenu.push_back(separator());
    append_choices(sub.submenu, spec, TreeLook::Pattern, spec.lights == Lights::Off);
  }
  return sub;
}

// b must lie between 1 and 63: with 0 the right shift would be by 64, which is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Mixes the four state words in place; the order of the steps and the rotation counts are part of
// the hash.
void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

// One value of n from draw number `draw`: the hash's top 24 bits as a fraction.
std::uint8_t draw(const TreeShuffleKey& key, std::uint64_t number, std::size_t n) {
  // The shift leaves 24 bits, so u runs from 0 to just below 1. Top bits of 0xC00000 give 0.75:
  // with n = 4 that is value 3, with n = 3 it is 2.25, cut to 2. n must not be 0, since n - 1
  // would wrap around.
  const double u = static_cast<double>(siphash13(key, number) >> 40) / 16777216.0;
  return static_cast<std::uint8_t>(std::min<std::size_t>(static_cast<std::size_t>(u * static_cast<double>(n)), n - 1));
}

std::string surprise_line(const TreeSpec& s) {
  return fmt::format("tree menu: surprise {} {} {} {} {} {} {}", tree_word(s.style), tree_word(s.needles),
                     tree_word(s.lights), tree_word(s.pattern), tree_word(s.ornaments), tree_word(s.garland),
                     tree_word(s.topper));
}

// The order must not be empty. The reference points into the configuration, so callers copy the
// spec before they change it.
TreeSpec& current_tree(TreeConfig& c) { return c.trees[c.order.back()]; }

}  // namespace

std::size_t tree_look_count(TreeLook look) { return table_of(look).count; }

std::uint8_t tree_look_value(const TreeSpec& s, TreeLook look) {
  switch (look) {
    case TreeLook::Needles: return static_cast<std::uint8_t>(s.needles);
    case TreeLook::Lights: return static_cast<std::uint8_t>(s.lights);
    case TreeLook::Ornaments: return static_cast<std::uint8_t>(s.ornaments);
    case TreeLook::Topper: return static_cast<std::uint8_t>(s.topper);
    case TreeLook::Size: return 0;
    case TreeLook::Style: return static_cast<std::uint8_t>(s.style);
    case TreeLook::Garland: return static_cast<std::uint8_t>(s.garland);
    case TreeLook::Pattern: return static_cast<std::uint8_t>(s.pattern);
  }
  return 0;
}

void set_tree_look(TreeSpec& s, TreeLook look, std::uint8_t value) {
  const std::size_t n = tree_look_count(look);
  // The size has no values, and n - 1 below would wrap around for it.
  if (n == 0) return;
  // Style has three values, so a 9 becomes 2.
  const auto v = static_cast<std::uint8_t>(std::min<std::size_t>(value, n - 1));
  switch (look) {
    case TreeLook::Needles: s.needles = static_cast<Needles>(v); break;
    case TreeLook::Lights: s.lights = static_cast<Lights>(v); break;
    case TreeLook::Ornaments: s.ornaments = static_cast<Ornaments>(v); break;
    case TreeLook::Topper: s.topper = static_cast<Topper>(v); break;
    case TreeLook::Size: break;
    case TreeLook::Style: s.style = static_cast<TreeStyle>(v); break;
    case TreeLook::Garland: s.garland = static_cast<Garland>(v); break;
    case TreeLook::Pattern: s.pattern = static_cast<LightPattern>(v); break;
  }
}

std::string_view tree_size_key(float h) {
  // A height of 0.263 still reads as medium, 0.27 is custom.
  if (std::fabs(h - 0.18f) <= SIZE_WORD_SLACK) return "tree.small";
  if (std::fabs(h - 0.26f) <= SIZE_WORD_SLACK) return "tree.medium";
  if (std::fabs(h - 0.36f) <= SIZE_WORD_SLACK) return "tree.large";
  return "tree.custom";
}

std::vector<MenuItem> tree_menu_items(const TreeConfig& config) {
  const TreeSpec& spec = config.trees[config.order.back()];
  std::vector<MenuItem> items;
  // The header carries id 0, the same as a dismissed menu, which no command answers to.
  items.push_back(plain(0, std::string(tr(tree_size_key(spec.h))), false, true));
  items.push_back(separator());
  for (const TreeLook look : {TreeLook::Style, TreeLook::Needles, TreeLook::Lights, TreeLook::Ornaments,
                              TreeLook::Garland, TreeLook::Topper}) {
    items.push_back(look_submenu(spec, look));
  }
  items.push_back(separator());
  const std::size_t n = config.trees.size();
  items.push_back(plain(TREE_ADD, std::string(tr("tree.add")), false, n >= MAX_TREES));
  items.push_back(plain(TREE_REMOVE, std::string(tr("tree.remove")), false, n < 2));
  items.push_back(plain(TREE_SHUFFLE, std::string(tr("tree.surprise"))));
  items.push_back(plain(TREE_DONE, std::string(tr("tree.done"))));
  return items;
}

TreeShuffleKey fresh_tree_key() {
  std::random_device device;
  // One call of the device gives 32 bits, so a word takes two.
  const auto word = [&] { return (static_cast<std::uint64_t>(device()) << 32) ^ device(); };
  return {word(), word()};
}

std::uint64_t siphash13(const TreeShuffleKey& key, std::uint64_t m) {
  std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
  // The number fills one 8-byte block, taken in by one round between two xors with it. The length
  // block follows in the same way, and three rounds close the hash.
  v3 ^= m;
  sip_round(v0, v1, v2, v3);
  v0 ^= m;
  const std::uint64_t last = std::uint64_t{8} << 56;  // the length of the message, no tail bytes
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

TreeSpec shuffle_tree_looks(const TreeSpec& spec, const TreeShuffleKey& key) {
  TreeSpec s = spec;
  // Draw numbers 1 to 7 belong to one look each, so the looks vary independently under one key.
  // The last argument must match the look's count in LOOKS.
  s.needles = static_cast<Needles>(draw(key, 1, 4));
  s.lights = static_cast<Lights>(draw(key, 2, 4));
  s.ornaments = static_cast<Ornaments>(draw(key, 3, 4));
  s.topper = static_cast<Topper>(draw(key, 4, 4));
  s.style = static_cast<TreeStyle>(draw(key, 5, 3));
  s.garland = static_cast<Garland>(draw(key, 6, 4));
  s.pattern = static_cast<LightPattern>(draw(key, 7, 4));
  // When these four all come out as before, the needles move one value on, with 3 going round to
  // 0. Style, garland and pattern don't count here, so a change in them alone still moves the
  // needles.
  if (s.needles == spec.needles && s.lights == spec.lights && s.ornaments == spec.ornaments && s.topper == spec.topper) {
    s.needles = static_cast<Needles>((static_cast<std::uint8_t>(s.needles) + 1) % 4);
  }
  return s;
}

// Sweeps the trees' extents from left to right and keeps the middle of the widest gap. In an area
// from 0 to 1000 with trees at 100 to 300 and 600 to 700, the gaps are 100, 300 and 300; the first
// of the equal ones wins, its middle is 450 and the result is 0.45.
float free_spot_fraction(std::span<const TreeSpec> trees, const Rect& area) {
  const std::int64_t l = area.l;
  const std::int64_t r = area.r;
  if (r <= l) return 0.5f;
  std::vector<std::pair<std::int64_t, std::int64_t>> extents;
  for (const TreeSpec& t : trees) {
    const Rect e = place_tree(t, area, area.b).rect;
    extents.emplace_back(e.l, e.r);
  }
  std::sort(extents.begin(), extents.end());
  std::int64_t x = l;
  std::int64_t best = -1;
  std::int64_t middle = l + (r - l) / 2;
  const auto consider = [&](std::int64_t gap, std::int64_t mid) {
    // The strict comparison keeps the leftmost of equal gaps. Overlapping trees give a negative
    // gap, which never beats the starting -1.
    if (gap > best) {
      best = gap;
      middle = mid;
    }
  };
  for (const auto& [left, right] : extents) {
    consider(left - x, (x + left) / 2);
    // The max matters when a tree lies within a wider one before it: x must not move back, or
    // covered ground would count as free.
    x = std::max(x, right);
  }
  consider(r - x, (x + r) / 2);
  // A tree reaching past the area can put the middle outside it, hence the clamp.
  return std::clamp(static_cast<float>(middle - l) / static_cast<float>(r - l), 0.0f, 1.0f);
}

TreeMenuOutcome apply_tree_menu_command(std::uint16_t id, TreeConfig& config, const TreeShuffleKey& key,
                                        std::optional<Rect> work_area) {
  TreeMenuOutcome out;
  if (id >= TREE_CHOICE_FIRST && id < TREE_SHUFFLE) {
    // Undoes the packing of append_choices: 162 gives 62, so look 6 and value 2. A last digit
    // beyond the look's values is cut to the last one by set_tree_look.
    const auto look = static_cast<TreeLook>((id - TREE_CHOICE_FIRST) / 10);
    if (look == TreeLook::Size) return out;
    TreeSpec spec = current_tree(config);
    set_tree_look(spec, look, static_cast<std::uint8_t>((id - TREE_CHOICE_FIRST) % 10));
    set_current_tree(config, spec);
    out.store = true;
    out.line = fmt::format("tree menu: pick {}", id - TREE_CHOICE_FIRST);
  } else if (id == TREE_SHUFFLE) {
    const TreeSpec spec = shuffle_tree_looks(current_tree(config), key);
    set_current_tree(config, spec);
    out.store = true;
    out.line = surprise_line(spec);
  } else if (id == TREE_ADD) {
    // Without a work area no spot can be worked out, so this leaves before refresh is set; a full
    // configuration instead stores nothing but still refreshes.
    if (!work_area) return out;
    if (config.trees.size() < MAX_TREES) {
      TreeSpec base;
      // The spot is measured before add_tree, so the new tree is not among the extents.
      base.place = {TreePlaceKind::At, free_spot_fraction(config.trees, *work_area)};
      base.h = NEW_TREE_H;
      base.on = config.trees.front().on;
      out.grow_in = add_tree(config, shuffle_tree_looks(base, key));
      out.store = true;
      out.line = "tree menu: add tree";
    }
  } else if (id == TREE_REMOVE) {
    if (remove_tree(config, config.order.back())) {
      out.store = true;
      out.line = "tree menu: remove tree";
    }
  } else if (id == TREE_DONE) {
    out.done = true;
  } else {
    return out;
  }
  // Reached by the known commands even when nothing was stored, as with Done.
  out.refresh = true;
  return out;
}

TreeMenuOutcome carry_out_tree_menu_command(std::uint16_t id) {
  // The work area's lock is taken before TREES, never inside it.
  const std::optional<Rect> area = id == TREE_ADD ? primary_work_area() : std::nullopt;
  TreeMenuOutcome out;
  {
    // Change and store happen under one guard, and its block ends before the log line is written.
    TreesGuard g;
    out = apply_tree_menu_command(id, g.config(), fresh_tree_key(), area);
    if (out.store) g.store(out.grow_in);
  }
  if (out.line) log_line(*out.line);
  return out;
}

void run_tree_menu(TreeMenuSystem& system, TrayPoster& tray) {
  if (TREE_MENU_OPEN.load()) return;
  // This copy serves the checks and the items; the choice is later applied to the shared
  // configuration, not to it.
  const TreeConfig config = load_trees();
  if (!TREE_EDIT_MODE.load() || !config.trees[config.order.back()].on) return;
  if (!system.make_menu(tree_menu_items(config))) return;
  // Set after make_menu has succeeded, so a failed one can't leave the flag on and block later
  // openings.
  TREE_MENU_OPEN = true;
  log_line("tree: edit menu");
  const std::uint16_t id = system.track_menu();
  TREE_MENU_OPEN = false;
  // A tree picked while the menu was open: the menu comes back for it, at the cursor.
  if (TREE_MENU_REOPEN.exchange(false)) post_tree_menu_request(tray);
  const TreeMenuOutcome out = carry_out_tree_menu_command(id);
  if (out.done) end_tree_edit_mode();
  if (out.refresh) system.settings_refresh();
}

}  // namespace korvel
