// The tree edit menu: the pop-up menu of the tree edit mode on the desktop (ui/tree_edit.h). It
// shows the edited tree's size and lets the user change its looks, add a tree, remove the edited
// one, shuffle its looks or leave the mode. Everything of it is here and in tree_menu_win.h: its
// items, built anew from the configuration at every opening (tree_menu_items), its run from the
// tray window's WM_APP+2 to the carried-out choice (run_tree_menu), and the Win32 menu behind
// TreeMenuSystem. All of it runs on the user-interface thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "tree/tree.h"
#include "ui/tray_menu.h"

namespace korvel {

// The looks a choice sets, numbered as in the item ids: a choice's id is 100 + 10 kind + value.
// Kind 4 is the size, which the header shows and a drag changes: it has no items.
enum class TreeLook : std::uint8_t {
  Needles = 0,
  Lights = 1,
  Ornaments = 2,
  Topper = 3,
  Size = 4,
  Style = 5,
  Garland = 6,
  Pattern = 7,
};

constexpr std::uint16_t TREE_CHOICE_FIRST = 100;
constexpr std::uint16_t TREE_SHUFFLE = 180;
constexpr std::uint16_t TREE_DONE = 181;
constexpr std::uint16_t TREE_ADD = 182;
constexpr std::uint16_t TREE_REMOVE = 183;

// The number of values of a look (0 for the size).
std::size_t tree_look_count(TreeLook look);

// A look's value in a spec, and a spec with a look set; a value past the last counts as the last.
std::uint8_t tree_look_value(const TreeSpec& spec, TreeLook look);
void set_tree_look(TreeSpec& spec, TreeLook look, std::uint8_t value);

// The text key of a height share: tree.small, tree.medium, tree.large (within 0.005 of 0.18,
// 0.26, 0.36) or tree.custom.
std::string_view tree_size_key(float h);

// The menu for a configuration: the greyed size header, the look submenus (the light patterns
// greyed while the lights are off), Add tree (greyed at four trees), Remove tree (greyed with
// one), Shuffle and Done.
std::vector<MenuItem> tree_menu_items(const TreeConfig& config);

// The key of the SipHash-1-3 draws behind a shuffle.
struct TreeShuffleKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// A new random key from the system's random source.
TreeShuffleKey fresh_tree_key();

// SipHash-1-3 of one 64-bit number written little-endian.
std::uint64_t siphash13(const TreeShuffleKey& key, std::uint64_t message);

// The spec with random looks: place, height and the on flag stay; needles, lights, ornaments
// and topper never all stay as they were.
TreeSpec shuffle_tree_looks(const TreeSpec& spec, const TreeShuffleKey& key);

// The place fraction for a new tree: the middle of the widest free stretch of the work area
// between the trees' extents; 0.5 for an area with no width.
float free_spot_fraction(std::span<const TreeSpec> trees, const Rect& work_area);

// What a chosen id did to a configuration.
struct TreeMenuOutcome {
  bool store = false;                   // save the configuration and hand it to the frame step
  std::optional<std::size_t> grow_in;   // the tree that grows in: only an added one
  std::optional<std::string> line;      // the log line
  bool done = false;                    // leave the tree edit mode
  bool refresh = false;                 // an open settings window shows the change
};

// Carries out an id on the configuration, the pure part: 0 and unknown ids do nothing; Add
// needs a work area and never makes a fifth tree, Remove never takes the last one.
TreeMenuOutcome apply_tree_menu_command(std::uint16_t id, TreeConfig& config, const TreeShuffleKey& key,
                                        std::optional<Rect> work_area);

// The same on the shared configuration: under TREES, saved and handed over as it says, then
// logged. The outcome tells the Windows side what is left (done, refresh).
TreeMenuOutcome carry_out_tree_menu_command(std::uint16_t id);

class TrayPoster;

// The Windows side of the menu, asked in this order: make, track, refresh.
class TreeMenuSystem {
 public:
  // Makes the pop-up menu of the items; false when it could not be made.
  virtual bool make_menu(const std::vector<MenuItem>& items) = 0;
  // Tracks the made menu at the cursor while timer 22 runs the frames, then frees it: the chosen
  // id, 0 when it was dismissed or a frame closed it.
  virtual std::uint16_t track_menu() = 0;
  // An open settings window shows the trees again.
  virtual void settings_refresh() = 0;

 protected:
  ~TreeMenuSystem() = default;
};

// One WM_APP+2: opens the menu for the edited tree only while the tree edit mode is on, the
// trees are on and no menu is open (its own loop dispatches posted messages, so a second request
// would nest a menu inside it). While it is tracked TREE_MENU_OPEN is set; when it ends with
// TREE_MENU_REOPEN set, a new WM_APP+2 goes to the tray window through `tray`. The choice is
// carried out; Done ends the edit mode, and every carried-out choice refreshes the settings
// window.
void run_tree_menu(TreeMenuSystem& system, TrayPoster& tray);

}  // namespace korvel
