/*
 * Translates the tree settings between text and TreeConfig, and guards the copy that threads
 * share. Reading gathers the tree keys in one ReadContext, then checks each field and puts a
 * default or a limit in place of a bad value; writing strips the tree keys and appends the current
 * ones. Changes go through a TreesGuard, which fills TREES when needed and, on store(), saves and
 * hands a copy to PENDING_TREES. As a guard ends it copies the on flag to TREES_ON, which trees_on
 * reads without the lock. The code relies on at least one tree and on order ending with the
 * current one.
 */
#include "tree/tree_config.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/log.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/text.h"

namespace korvel {

TreesSlot TREES;
PendingTreesSlot PENDING_TREES;

namespace {

// The words of each choice, in value order.
constexpr std::array<std::string_view, 3> STYLE_WORDS{"fir", "nordic", "storybook"};
constexpr std::array<std::string_view, 4> NEEDLES_WORDS{"pine", "spruce", "frosted", "gold"};
constexpr std::array<std::string_view, 4> LIGHTS_WORDS{"warm", "colorful", "icy", "off"};
constexpr std::array<std::string_view, 4> PATTERN_WORDS{"steady", "twinkle", "breathe", "chase"};
constexpr std::array<std::string_view, 4> ORNAMENTS_WORDS{"baubles", "candy", "snowflakes", "none"};
constexpr std::array<std::string_view, 4> GARLAND_WORDS{"none", "ribbon", "tinsel", "pearls"};
constexpr std::array<std::string_view, 4> TOPPER_WORDS{"star", "snowflake", "angel", "none"};

// Returns a reference because the tables differ in size. The last branch takes any type not named
// above, so a new choice needs its own branch or it would silently get the topper words.
template <class E>
constexpr auto& words_of() {
  if constexpr (std::is_same_v<E, TreeStyle>) return STYLE_WORDS;
  else if constexpr (std::is_same_v<E, Needles>) return NEEDLES_WORDS;
  else if constexpr (std::is_same_v<E, Lights>) return LIGHTS_WORDS;
  else if constexpr (std::is_same_v<E, LightPattern>) return PATTERN_WORDS;
  else if constexpr (std::is_same_v<E, Ornaments>) return ORNAMENTS_WORDS;
  else if constexpr (std::is_same_v<E, Garland>) return GARLAND_WORDS;
  else return TOPPER_WORDS;
}

// A value outside its table, possible after a cast, gives an empty text instead of a read past the
// end.
template <class E>
std::string_view word_of(E v) {
  const auto& words = words_of<E>();
  const auto i = static_cast<std::size_t>(v);
  return i < words.size() ? words[i] : std::string_view();
}

// Fields of the per-tree keys; "twinkle" is only read.
constexpr std::array<std::string_view, 10> TREE_FIELDS{"h",         "place",     "style",   "needles", "lights",
                                                       "pattern",   "ornaments", "garland", "topper",  "twinkle"};

// Every key of the tree configuration, the older twinkle keys included.
std::vector<std::string> tree_setting_keys() {
  std::vector<std::string> keys{"tree", "tree_count", "tree_order"};
  for (std::size_t n = 1; n <= MAX_TREES; ++n) {
    for (const std::string_view field : TREE_FIELDS) keys.push_back(tree_key(n, field));
  }
  return keys;
}

// The views point into the strings of keys, so that vector must outlive every use of the result.
std::vector<std::string_view> views_of(const std::vector<std::string>& keys) {
  return {keys.begin(), keys.end()};
}

// The values of every tree key, found in one pass over the settings text: a large file is read
// once, not once for each of the keys.
struct ReadContext {
  // Must stay declared before values: members are initialised in this order, and the constructor
  // reads keys to fill values.
  std::vector<std::string> keys;
  std::vector<std::optional<std::string>> values;  // per key

  explicit ReadContext(std::string_view text)
      : keys(tree_setting_keys()), values(settings_text_get_each(text, views_of(keys))) {}

  // A key that tree_setting_keys does not list looks the same as one absent from the file, so a
  // new field has to be added to TREE_FIELDS before it can be read.
  std::optional<std::string> get(std::string_view key) const {
    const auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? std::nullopt : values[static_cast<std::size_t>(it - keys.begin())];
  }
};

void log_bad_value(std::string_view key, std::string_view value, std::string_view used) {
  log_bad_setting("tree", key, value, used);
}

// E is deduced from the fallback, so the default passed in also selects the word table. A missing
// key is normal and stays silent; only an unknown word is logged.
template <class E>
E read_choice(const ReadContext& ctx, const std::string& key, E fallback) {
  const auto value = ctx.get(key);
  if (!value) return fallback;
  if (const auto v = tree_value<E>(*value)) return *v;
  log_bad_value(key, *value, word_of(fallback));
  return fallback;
}

float read_height(const ReadContext& ctx, const std::string& key) {
  constexpr float fallback = TreeSpec{}.h;
  const auto value = ctx.get(key);
  if (!value) return fallback;
  const auto v = parse_decimal(*value);
  // Has to come before the clamp, which would let a NaN through. An infinity takes the default
  // too, not the nearest limit.
  if (!v || !std::isfinite(*v)) {
    log_bad_value(key, *value, tree_float_text(fallback));
    return fallback;
  }
  const float h = std::clamp(*v, 0.12f, 0.6f);
  // A finite height out of range is pulled to the nearest limit and logged with the value used:
  // 0.9 becomes 0.6, and 0.05 becomes 0.12.
  if (h != *v) log_bad_value(key, *value, tree_float_text(h));
  return h;
}

TreePlace read_place(const ReadContext& ctx, const std::string& key) {
  const auto value = ctx.get(key);
  if (!value) return {};
  if (*value == "left") return {TreePlaceKind::Left, 0};
  if (*value == "right") return {TreePlaceKind::Right, 0};
  const auto v = parse_decimal(*value);
  // A fraction out of range is refused, not clamped as a height is, and NaN fails both
  // comparisons. A kept -0 would be written back by tree_float_text as "-0".
  if (v && *v >= 0.0f && *v <= 1.0f) return {TreePlaceKind::At, *v + 0.0f};  // + 0 turns -0 into 0
  log_bad_value(key, *value, "right");
  return {};
}

// A valid pattern word wins over the older key. That key decides only when the word is missing or
// unknown: an unknown word beside twinkle "0" gives Steady and is logged as such.
LightPattern read_pattern(const ReadContext& ctx, std::size_t number) {
  const std::string key = tree_key(number, "pattern");
  const auto value = ctx.get(key);
  if (value) {
    if (const auto v = tree_value<LightPattern>(*value)) return *v;
  }
  // The older key: only an exact "0" meant no twinkling.
  const auto twinkle = ctx.get(tree_key(number, "twinkle"));
  const LightPattern fallback = twinkle && *twinkle == "0" ? LightPattern::Steady : LightPattern::Twinkle;
  if (value) log_bad_value(key, *value, word_of(fallback));
  return fallback;
}

std::size_t read_count(const ReadContext& ctx) {
  const auto value = ctx.get("tree_count");
  if (!value) return 1;
  const auto n = parse_unsigned(*value);
  if (!n || *n == 0) {
    log_bad_value("tree_count", *value, "1");
    return 1;
  }
  if (*n > MAX_TREES) log_bad_value("tree_count", *value, fmt::format("{}", MAX_TREES));
  // The limit is applied in 64 bits, before the cast, so a huge number cannot wrap to a small one
  // where size_t is narrower. A count of 9 gives 4.
  return static_cast<std::size_t>(std::min<std::uint64_t>(*n, MAX_TREES));
}

std::vector<std::size_t> default_order(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  return order;
}

// Accepts only a full permutation of the trees. With three trees, "2,3,1" gives {1, 2, 0}, which
// makes the first tree current; "1,2" is too short and "1,1,2" repeats a tree, so both give the
// default order, where the last tree is current.
std::vector<std::size_t> read_order(const ReadContext& ctx, std::size_t count) {
  const auto value = ctx.get("tree_order");
  if (!value) return default_order(count);
  auto list = parse_index_list(*value, count);
  if (list && list->size() == count) {
    std::vector<bool> seen(count, false);
    bool repeated = false;
    for (const std::size_t i : *list) {
      // The index is in range because parse_index_list refused every number above count.
      repeated = repeated || seen[i];
      seen[i] = true;
    }
    if (!repeated) return std::move(*list);
  }
  log_bad_value("tree_order", *value, "the default order");
  return default_order(count);
}

// The on flag of the first tree as last seen in TREES (-1 before TREES was filled), so that
// trees_on needs no lock.
std::atomic<int> TREES_ON{-1};

// One flag per thread, so a thread can ask whether it holds the lock itself without touching the
// mutex. TreesGuard sets and clears it.
thread_local bool HOLDS_TREES = false;

}  // namespace

std::string_view tree_word(TreeStyle v) { return word_of(v); }
std::string_view tree_word(Needles v) { return word_of(v); }
std::string_view tree_word(Lights v) { return word_of(v); }
std::string_view tree_word(LightPattern v) { return word_of(v); }
std::string_view tree_word(Ornaments v) { return word_of(v); }
std::string_view tree_word(Garland v) { return word_of(v); }
std::string_view tree_word(Topper v) { return word_of(v); }

// The position in the table is cast straight to the enum, so the words must stand in value order,
// counted from 0 without gaps.
template <class E>
std::optional<E> tree_value(std::string_view word) {
  const auto& words = words_of<E>();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return static_cast<E>(i);
  }
  return std::nullopt;
}
// The template body is visible only in this source file, so other files link against these
// instances. A new choice type needs a line here as well.
template std::optional<TreeStyle> tree_value<TreeStyle>(std::string_view);
template std::optional<Needles> tree_value<Needles>(std::string_view);
template std::optional<Lights> tree_value<Lights>(std::string_view);
template std::optional<LightPattern> tree_value<LightPattern>(std::string_view);
template std::optional<Ornaments> tree_value<Ornaments>(std::string_view);
template std::optional<Garland> tree_value<Garland>(std::string_view);
template std::optional<Topper> tree_value<Topper>(std::string_view);

std::string tree_float_text(float v) {
  std::array<char, 64> buf{};
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  // to_chars reports an error only when the text does not fit the buffer.
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), end);
}

std::string tree_place_text(const TreePlace& place) {
  switch (place.kind) {
    case TreePlaceKind::Left:
      return "Left";
    case TreePlaceKind::Right:
      return "Right";
    case TreePlaceKind::At:
      break;
  }
  return fmt::format("At({})", place.at);
}

std::string tree_key(std::size_t number, std::string_view field) {
  // The first tree's keys carry no number, which is why number 1 cannot be written as "tree1_h".
  return number <= 1 ? fmt::format("tree_{}", field) : fmt::format("tree{}_{}", number, field);
}

// Turns tree numbers into indices from 0, so "3, 1" with a count of 3 gives {2, 0}. Repeats and
// short lists pass here; read_order checks for those.
std::optional<std::vector<std::size_t>> parse_index_list(std::string_view value, std::size_t count) {
  std::vector<std::size_t> list;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    const std::string_view piece =
        trim_ws(comma == std::string_view::npos ? value.substr(start) : value.substr(start, comma - start));
    const auto number = parse_unsigned(piece);
    if (!number || *number < 1 || *number > count) return std::nullopt;
    list.push_back(static_cast<std::size_t>(*number - 1));
    if (comma == std::string_view::npos) return list;
    // After a trailing comma, start equals the length, which substr still accepts. The next round
    // then sees an empty piece and refuses the whole list.
    start = comma + 1;
  }
}

TreeConfig parse_tree_text(std::string_view settings_text) {
  const ReadContext ctx(settings_text);
  const std::size_t count = read_count(ctx);
  const auto on_value = ctx.get("tree");
  // A single key switches all trees, so the flag is read once and copied into every spec below.
  const bool on = on_value && *on_value == "1";
  if (on_value && !on && *on_value != "0") log_bad_value("tree", *on_value, "0");

  TreeConfig config;
  // A new TreeConfig already holds one default tree, which would otherwise stand before the ones
  // read here.
  config.trees.clear();
  for (std::size_t n = 1; n <= count; ++n) {
    const TreeSpec d;
    TreeSpec spec;
    spec.on = on;
    spec.h = read_height(ctx, tree_key(n, "h"));
    spec.place = read_place(ctx, tree_key(n, "place"));
    spec.style = read_choice(ctx, tree_key(n, "style"), d.style);
    spec.needles = read_choice(ctx, tree_key(n, "needles"), d.needles);
    spec.lights = read_choice(ctx, tree_key(n, "lights"), d.lights);
    spec.pattern = read_pattern(ctx, n);
    spec.ornaments = read_choice(ctx, tree_key(n, "ornaments"), d.ornaments);
    spec.garland = read_choice(ctx, tree_key(n, "garland"), d.garland);
    spec.topper = read_choice(ctx, tree_key(n, "topper"), d.topper);
    config.trees.push_back(spec);
  }
  config.order = read_order(ctx, count);
  return config;
}

// One read of the file: every key then comes from the same text.
std::optional<TreeConfig> parse_trees() {
  const SettingsText settings = settings_load();
  // Kept apart from a text without tree keys, which parses to one default tree. Mixing the two up
  // would let TreesGuard take defaults for the saved trees and later write over them.
  if (settings.state == SettingsState::Unreadable) return std::nullopt;
  return parse_tree_text(settings.text);
}

// Apart from "tree" itself, each key must begin with "tree_", because save_trees cuts off those
// five characters to build the keys of the other trees.
std::vector<std::pair<std::string, std::string>> tree_key_values(const TreeSpec& spec) {
  std::string place;
  switch (spec.place.kind) {
    case TreePlaceKind::Left:
      place = "left";
      break;
    case TreePlaceKind::Right:
      place = "right";
      break;
    case TreePlaceKind::At:
      place = tree_float_text(spec.place.at);
      break;
  }
  return {
      {"tree", spec.on ? "1" : "0"},
      {"tree_h", tree_float_text(spec.h)},
      {"tree_place", std::move(place)},
      {"tree_style", std::string(word_of(spec.style))},
      {"tree_needles", std::string(word_of(spec.needles))},
      {"tree_lights", std::string(word_of(spec.lights))},
      {"tree_pattern", std::string(word_of(spec.pattern))},
      {"tree_ornaments", std::string(word_of(spec.ornaments))},
      {"tree_garland", std::string(word_of(spec.garland))},
      {"tree_topper", std::string(word_of(spec.topper))},
  };
}

std::string skip_tree_keys(std::string_view settings_text) {
  // The removal also drops blank lines and keeps the other lines in order.
  const std::vector<std::string> keys = tree_setting_keys();
  return settings_text_remove_each(settings_text, views_of(keys));
}

// Tree lines move to the end of the text on each save. Stripping the keys of all possible trees
// first also clears out those of a tree that was removed.
std::string save_trees(std::string_view settings_text, const TreeConfig& config) {
  std::string out = skip_tree_keys(settings_text);
  const auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key);
    out += '=';
    out.append(value);
    out += '\n';
  };
  for (std::size_t i = 0; i < config.trees.size(); ++i) {
    for (const auto& [key, value] : tree_key_values(config.trees[i])) {
      if (i == 0) {
        // Only the first tree writes the shared "tree" flag. For the second tree, "tree_h" is cut
        // to "h" and becomes "tree2_h".
        line(key, value);
      } else if (key != "tree") {
        line(tree_key(i + 1, std::string_view(key).substr(5)), value);  // after "tree_"
      }
    }
  }
  // A single tree needs neither key, since a missing count reads as 1 and a missing order as {0}.
  if (config.trees.size() >= 2) {
    line("tree_count", fmt::format("{}", config.trees.size()));
    std::string order;
    // Written as tree numbers from 1, the form parse_index_list reads: {1, 2, 0} becomes "2,3,1".
    for (const std::size_t i : config.order) order += fmt::format("{}{}", order.empty() ? "" : ",", i + 1);
    line("tree_order", order);
  }
  return out;
}

// Needs a non-empty order. The on flag is copied to all trees because a save keeps only the first
// tree's flag, and trees_on looks at that one alone.
void set_current_tree(TreeConfig& config, const TreeSpec& spec) {
  const std::size_t current = config.order.back();
  config.trees[current] = spec;
  for (TreeSpec& t : config.trees) t.on = spec.on;
  make_current_tree(config, current);
}

// The index is not checked: one that was not in order is appended all the same, so callers verify
// it first.
void make_current_tree(TreeConfig& config, std::size_t index) {
  std::erase(config.order, index);
  config.order.push_back(index);
}

// The on flag is stored as given, so the spec should carry the same one as the other trees.
std::optional<std::size_t> add_tree(TreeConfig& config, const TreeSpec& spec) {
  if (config.trees.size() >= MAX_TREES) return std::nullopt;
  config.trees.push_back(spec);
  const std::size_t index = config.trees.size() - 1;
  config.order.push_back(index);
  return index;
}

// Later trees move down one place, and order has to follow: removing index 0 from {2, 0, 1} leaves
// {2, 1}, which becomes {1, 0}. If the current tree goes, the one edited before it becomes
// current.
bool remove_tree(TreeConfig& config, std::size_t index) {
  if (config.trees.size() <= 1 || index >= config.trees.size()) return false;
  config.trees.erase(config.trees.begin() + static_cast<std::ptrdiff_t>(index));
  std::erase(config.order, index);
  for (std::size_t& i : config.order) {
    if (i > index) --i;
  }
  return true;
}

// The comma expression runs the assert before the mutex is locked, since a second lock by the same
// thread would be undefined behaviour and could hang before any message. With NDEBUG set, the
// assert is gone.
TreesGuard::TreesGuard() : lock_((assert(!HOLDS_TREES && "TREES taken twice by one thread"), TREES.lock)) {
  HOLDS_TREES = true;
  // While unread is set this does not return early, so each new guard tries the file again.
  if (TREES.config && !TREES.unread) return;
  std::optional<TreeConfig> read = parse_trees();
  if (read) {
    // The trees the file holds take the place of the defaults shown while it could not be
    // read, on the desktop too.
    if (TREES.unread) {
      log_line("tree: settings.txt can be read again, showing the saved trees");
      std::lock_guard pending(PENDING_TREES.lock);
      // Copies the configuration, so it must come before the move into TREES.config below. An
      // ordinary first fill does not queue anything.
      PENDING_TREES.value = PendingTrees{*read, std::nullopt};
    }
    TREES.config = std::move(read);
    TREES.unread = false;
  } else if (!TREES.config) {
    log_line("tree: settings.txt cannot be read, the default tree stands and is not saved until it can");
    TREES.config = TreeConfig{};
    TREES.unread = true;
  }
}

// The body runs before the member lock_ is released, so TREES_ON changes in the same order as
// TREES. It also picks up edits that were never passed to store().
TreesGuard::~TreesGuard() {
  TREES_ON.store(TREES.config->trees.front().on ? 1 : 0);
  HOLDS_TREES = false;
}

void TreesGuard::store(std::optional<std::size_t> grow_in) {
  const TreeConfig& config = *TREES.config;
  // settings_edit takes SETTINGS_LOCK and logs what failed; the change then lasts for this run.
  // Trees that are the defaults for a file that could not be read would replace the saved ones.
  if (TREES.unread) {
    log_line("tree: settings.txt was not read, trees not saved");
  } else {
    // The keys are replaced in the text that settings_edit passes in, so the other settings come
    // from that text and not from an earlier read.
    settings_edit([&](const std::string& text) { return save_trees(text, config); });
  }
  std::lock_guard pending(PENDING_TREES.lock);
  PENDING_TREES.value = PendingTrees{config, grow_in};
}

bool this_thread_holds_trees() { return HOLDS_TREES; }

TreeConfig load_trees() {
  TreesGuard guard;
  return guard.config();
}

std::optional<PendingTrees> take_pending_trees() {
  std::lock_guard lock(PENDING_TREES.lock);
  // Moving from an optional leaves it engaged with a moved-from value. Without the reset below,
  // the next call would return that leftover as a change.
  std::optional<PendingTrees> out = std::move(PENDING_TREES.value);
  PENDING_TREES.value.reset();
  return out;
}

bool store_picked_tree(std::size_t index) {
  TreesGuard g;
  // The index comes from outside the lock, and the configuration may have changed since, so it is
  // checked only once the guard is held.
  if (index >= g.config().trees.size()) return false;
  make_current_tree(g.config(), index);
  g.store(std::nullopt);
  return true;
}

bool store_dropped_tree(std::size_t index, const TreeSpec& spec) {
  TreesGuard g;
  if (index >= g.config().trees.size()) return false;
  TreeSpec& tree = g.config().trees[index];
  // Copies just these two fields, so other settings edited during the drag stay as TREES has them.
  // The order is left alone too: a drop does not make the tree current.
  tree.place = spec.place;
  tree.h = spec.h;
  g.store(std::nullopt);
  return true;
}

bool trees_on() {
  // Taking the lock again would break the guard's rule, and TREES_ON still lacks any edit this
  // thread has made under the guard, so the configuration is read directly.
  if (HOLDS_TREES) return TREES.config->trees.front().on;
  if (const int known = TREES_ON.load(); known >= 0) return known == 1;
  // TREES was never filled: what it would be filled with, read without a lock.
  return parse_trees().value_or(TreeConfig{}).trees.front().on;
}

}  // namespace korvel
