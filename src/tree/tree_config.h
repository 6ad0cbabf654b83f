// The tree configuration in settings.txt and its shared copy. TREES holds the configuration for
// the whole run once the first user has read it; PENDING_TREES carries a changed configuration to
// the frame step, which rebuilds the World's trees from it.
//
// Lock order: TREES first, then SETTINGS_LOCK or PENDING_TREES inside it, one after the other and
// never both at once; nothing takes TREES while holding either of the others.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tree/tree.h"

namespace korvel {

// ---- Words and numbers of the tree values ----

// The settings word of each value ("fir", "gold", "chase", ...).
std::string_view tree_word(TreeStyle v);
std::string_view tree_word(Needles v);
std::string_view tree_word(Lights v);
std::string_view tree_word(LightPattern v);
std::string_view tree_word(Ornaments v);
std::string_view tree_word(Garland v);
std::string_view tree_word(Topper v);

// The value of a word, compared exactly (letter case included); nothing for any other text.
template <class E>
std::optional<E> tree_value(std::string_view word);

// The shortest plain decimal text (no exponent) that reads back as the same float.
std::string tree_float_text(float v);

// Left, Right or At(0.5): the form of a place in log lines.
std::string tree_place_text(const TreePlace& place);

// The key of a field for tree number n (1 to 4): "tree_h" for n = 1, "tree3_h" for n = 3.
std::string tree_key(std::size_t number, std::string_view field);

// ---- Reading ----

// The indices of a tree_order value (tree numbers 1 to count, comma separated, pieces trimmed);
// nothing at the first bad piece (an empty piece, a sign alone, a number out of range).
std::optional<std::vector<std::size_t>> parse_index_list(std::string_view value, std::size_t count);

// The configuration that a settings text describes; every missing or bad value takes its
// default, a bad one with one log line.
TreeConfig parse_tree_text(std::string_view settings_text);

// The configuration in settings.txt; nothing when the file is there but cannot be read.
std::optional<TreeConfig> parse_trees();

// ---- Writing ----

// The ten key and value pairs of a tree with the first tree's keys, in file order.
std::vector<std::pair<std::string, std::string>> tree_key_values(const TreeSpec& spec);

// The lines of a settings text that are not blank and of no tree key (those of all four possible
// trees and the older tree_twinkle), unchanged and in order, each ended with a line feed.
std::string skip_tree_keys(std::string_view settings_text);

// The settings text with the configuration's keys in place of every old tree key.
std::string save_trees(std::string_view settings_text, const TreeConfig& config);

// ---- Editing a configuration ----

// Stores the spec as the current tree (the last entry of order) and gives every tree its on flag.
void set_current_tree(TreeConfig& config, const TreeSpec& spec);

// Makes a tree the current one by moving its index to the end of order.
void make_current_tree(TreeConfig& config, std::size_t index);

// Appends a tree as the new current tree; its index, or nothing when MAX_TREES stand already.
std::optional<std::size_t> add_tree(TreeConfig& config, const TreeSpec& spec);

// Removes a tree and renumbers order; false when it is the only tree or no such tree exists.
bool remove_tree(TreeConfig& config, std::size_t index);

// ---- The shared configuration ----

struct TreesSlot {
  std::mutex lock;
  std::optional<TreeConfig> config;  // empty until the first user reads settings.txt
  // The config is the default because settings.txt could not be read: it is read again at each
  // guard, and not saved till then.
  bool unread = false;
};
extern TreesSlot TREES;

struct PendingTreesSlot {
  std::mutex lock;
  std::optional<PendingTrees> value;  // empty when nothing waits for the frame step
};
extern PendingTreesSlot PENDING_TREES;

// Holds TREES, filled from settings.txt when it was empty (or the default while the file cannot
// be read). The way every writer changes the configuration: lock, change config(), store(), let
// the guard go.
class TreesGuard {
 public:
  TreesGuard();  // not re-entrant: a thread holding TREES must not take it again
  ~TreesGuard();
  TreesGuard(const TreesGuard&) = delete;
  TreesGuard& operator=(const TreesGuard&) = delete;

  TreeConfig& config() { return *TREES.config; }

  // Writes the configuration to settings.txt under SETTINGS_LOCK (a failure, or a configuration
  // not read from the file, is logged and the change lasts for this run), then hands a copy to
  // the frame step through PENDING_TREES, replacing any value still waiting there.
  void store(std::optional<std::size_t> grow_in);

 private:
  std::unique_lock<std::mutex> lock_;
};

// True while this thread holds TREES (through a TreesGuard).
bool this_thread_holds_trees();

// A copy of the shared configuration (TREES is taken and filled when empty). Must not be called
// while this thread holds TREES.
TreeConfig load_trees();

// Takes the value waiting in PENDING_TREES, leaving the slot empty.
std::optional<PendingTrees> take_pending_trees();

// Whether the trees are on (the first tree's on flag), without waiting for TREES: from the
// configuration when this thread holds it, else as TREES last held it, else as settings.txt
// says before TREES was ever filled.
bool trees_on();

// The frame step's two writers, after its step. A tree picked on the desktop becomes the current
// tree; a tree let go after a drag or resize keeps its new place and size. Each saves and fills
// PENDING_TREES; false, with nothing changed, for an index the configuration no longer has.
bool store_picked_tree(std::size_t index);
bool store_dropped_tree(std::size_t index, const TreeSpec& spec);

}  // namespace korvel
