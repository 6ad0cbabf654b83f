// The records of the decorated trees: what the user configured for each tree, and the Tree that
// the World keeps for it (its rectangles on the screen, its cached decoration layout, its
// appearance and its motion). The World holds a list of Tree, front-most last; the functions that
// work on them live in the other headers of this folder, and the World's phases for them in
// sim/tree_world.h and sim/tree_motion.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "core/geometry.h"

namespace korvel {

// ---- Configuration: one TreeSpec per tree, as stored in settings.txt ----

constexpr std::size_t MAX_TREES = 4;

// Where a tree stands on the ground of its monitor.
enum class TreePlaceKind : std::uint8_t {
  Left = 0,   // at the left corner
  Right = 1,  // at the right corner
  At = 2,     // at a fraction of the monitor's width
};

struct TreePlace {
  TreePlaceKind kind = TreePlaceKind::Right;
  float at = 0;  // 0 to 1 of the monitor's width; read only for At
  // Kinds equal and, for At, fractions equal by value (a NaN is never equal).
  friend bool operator==(const TreePlace& a, const TreePlace& b) {
    return a.kind == b.kind && (a.kind != TreePlaceKind::At || a.at == b.at);
  }
};

// Each value of the six choices has one word in settings.txt (tree_config.h).
enum class TreeStyle : std::uint8_t { Fir = 0, Nordic = 1, Storybook = 2 };
enum class Needles : std::uint8_t { Pine = 0, Spruce = 1, Frosted = 2, Gold = 3 };
enum class Lights : std::uint8_t { Warm = 0, Colorful = 1, Icy = 2, Off = 3 };
enum class LightPattern : std::uint8_t { Steady = 0, Twinkle = 1, Breathe = 2, Chase = 3 };
enum class Ornaments : std::uint8_t { Baubles = 0, Candy = 1, Snowflakes = 2, None = 3 };
enum class Garland : std::uint8_t { None = 0, Ribbon = 1, Tinsel = 2, Pearls = 3 };
enum class Topper : std::uint8_t { Star = 0, Snowflake = 1, Angel = 2, None = 3 };

// One configured tree.
struct TreeSpec {
  TreePlace place;                               // default: the right corner
  float h = 0.26f;                               // height as a share of the monitor, 0.12 to 0.6
  bool on = false;                               // trees are shown; the same for every tree
  TreeStyle style = TreeStyle::Fir;
  Needles needles = Needles::Pine;
  Lights lights = Lights::Warm;
  LightPattern pattern = LightPattern::Twinkle;
  Ornaments ornaments = Ornaments::Baubles;
  Garland garland = Garland::None;
  Topper topper = Topper::Star;
  // Settings equality: every field equal, floats by value (a NaN is never equal).
  friend bool operator==(const TreeSpec&, const TreeSpec&) = default;
};

// The whole configuration: 1 to MAX_TREES trees, and the order in which they were last edited.
struct TreeConfig {
  std::vector<TreeSpec> trees{TreeSpec{}};  // position in the list = tree index (number - 1)
  std::vector<std::size_t> order{0};        // a permutation of the indices; last = current tree
  friend bool operator==(const TreeConfig&, const TreeConfig&) = default;
};

// A changed configuration on its way to the frame step.
struct PendingTrees {
  TreeConfig config;
  std::optional<std::size_t> grow_in;  // the tree to grow in with an animation, if any
};

// ---- Placement: a tree's rectangles on the screen (place_tree) ----

struct TreePlacement {
  std::vector<Rect> ledges;  // one thin strip per tier, top tier first; bottom = the tier's lower line
  Rect rect;                 // the whole tree, from its top to base_y
  Rect trunk;                // the trunk, ending at base_y
  friend bool operator==(const TreePlacement&, const TreePlacement&) = default;
};

// ---- Tier geometry and decoration layout (tier_outline.h, decor_layout.h) ----

// The twelve key points of one tier: p[0] apex, p[1] base left, p[2] base right, then the three
// inner triangles (3, 4, 5), (6, 7, 8), (9, 10, 11) that fir tiers are painted with.
struct TierBox {
  std::array<Vec2, 12> p{};
  friend bool operator==(const TierBox&, const TierBox&) = default;
};

// Where an ornament hangs when it does not swing.
struct OrnamentSpot {
  std::uint64_t tier = 0;  // 0 = top tier
  float x = 0;             // px
  float y = 0;             // px
  friend bool operator==(const OrnamentSpot&, const OrnamentSpot&) = default;
};

// One stretch of garland (and of its light string) between two ends.
struct Swag {
  std::uint64_t tier = 0;  // 0 = top tier
  float x0 = 0;            // px, first end
  float y0 = 0;
  float x1 = 0;            // px, second end
  float y1 = 0;
  float sag = 0;           // px the middle hangs below the straight line
  friend bool operator==(const Swag&, const Swag&) = default;
};

// Both lists in the order they were produced, tier 0 first.
struct DecorLayout {
  std::vector<OrnamentSpot> ornament_spots;
  std::vector<Swag> swags;
  friend bool operator==(const DecorLayout&, const DecorLayout&) = default;
};

// What a cached layout was computed for.
struct LayoutKey {
  TreeSpec spec;
  Rect rect;
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

// ---- The Tree of the World ----

// At most this many tiers sway (every style has 4 or 5).
constexpr std::size_t MAX_TIERS = 8;

// One recent wind-driven sway target at the top of the tree.
struct WindSample {
  double time = 0;    // s, World clock (64-bit like the clock itself)
  float target = 0;   // px
};

// One decorated tree in the World. Fields touched every frame by the motion come first; the
// settings copy and the placement, which change only on edits and moves, come last.
struct Tree {
  std::vector<float> ornament_angle;           // rad, per ornament of layout; 0 hangs straight down
  std::vector<float> swag_angle;               // rad, per swag of layout; 0 sags straight down
  std::array<float, MAX_TIERS> tier_sway{};    // px, horizontal offset of tier i (0 = top)
  float progress = 0;                          // appearance, 0 invisible to 1 fully shown
  bool reduce_motion = false;                  // copy of the World's animations_off
  std::deque<WindSample> wind_history;         // oldest first
  std::vector<float> ornament_spin;            // rad/s, per ornament
  std::vector<float> swag_spin;                // rad/s, per swag
  LayoutKey layout_key;                        // what layout was computed for; unset while no layout
  std::optional<DecorLayout> layout;           // the decoration layout last computed
  std::array<float, MAX_TIERS> tier_sway_speed{};  // px/s, velocity of each tier_sway
  float wind_level = 0;                        // px/s, signed, smoothed wind at the tree's centre
  std::optional<TreePlacement> placement;      // absent until placed, and after a settings change
  std::size_t config_index = 0;                // index of spec in the TreeConfig's trees
  TreeSpec spec;                               // a copy of the tree's settings
  Rect area;                                   // the work area placement was computed in
  std::int32_t base_y = 0;                     // px, the ground line placement stands on
  bool covered = false;                        // one window covers the whole tree rectangle
  bool removed = false;                        // no longer configured, shrinking out
};

// A live tree is still configured; a shown tree is live with its trees switched on.
inline bool tree_live(const Tree& t) { return !t.removed; }
inline bool tree_shown(const Tree& t) { return !t.removed && t.spec.on; }

}  // namespace korvel
