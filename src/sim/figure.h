// Balls of snow: the snowballs and snowmen the user scoops, carries, throws and stacks. Figures
// and groups refer to each other by identity, never by reference; both take their identities
// from the World's one counter, so an identity is never reused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/color.h"

namespace korvel {

enum class FigureState : std::uint8_t {
  Held = 0,     // placed by the cursor; also a freshly scooped ball
  Loose = 1,    // flies under gravity
  Grouped = 2,  // rests in a group that places it each frame
};

enum class SupportKind : std::uint32_t {
  Window = 0,   // stands on a window's pile
  Ground = 1,   // stands on a ground pile
  Carried = 2,  // follows its first member, which the cursor holds or which flies
};

enum class GroupState : std::uint32_t { Idle = 0, Leaving = 1, Hopping = 2, Hidden = 3, Peeking = 4, Returning = 5 };

// The dress's codes; the values are fixed, the drawing and the tests name them.
enum class Hat : std::uint8_t {
  None = 0,
  TopHat = 1,
  Beanie = 2,
  Beret = 3,
  SunHat = 4,
  BigBow = 5,
  Cone = 6,
  PartyHat = 7,
};
enum class Eyes : std::uint8_t { Coal = 0, Googly = 1, Sunglasses = 2 };
enum class Mouth : std::uint8_t { CoalDots = 0, Moustache = 1, RedSmile = 2 };
enum class Chest : std::uint8_t { Nothing = 0, Buttons = 1, Bow = 2, Lights = 3 };

// The dress of a snowman's top ball.
struct FigureDress {
  std::uint32_t scarf = 0;    // 1: wears a scarf
  Color scarf_color;          // meaningful only with a scarf
  Color hat_color;
  Color accent_color;         // bows and small accents; never the hat colour
  float nose = 0;             // 0 coal; else carrot length as a factor of the head radius
  float tilt = 0;             // tilt of hat and head bow, rad, within +-0.14
  double blink_at = 0;        // World time of the next blink
  double startled_until = 0;  // World time until which the face looks startled
  std::uint8_t style = 0;     // 0 or 1: eyelashes and a striped scarf
  std::uint8_t cheeks = 0;    // 1: rosy cheeks
  std::uint8_t arms = 0;      // 1: arms
  std::uint8_t head_bow = 0;  // 1: a bow on the head
  Eyes eyes = Eyes::Coal;
  Mouth mouth = Mouth::CoalDots;
  Chest chest = Chest::Nothing;  // Lights: a string of lights
  Hat hat = Hat::None;
  friend bool operator==(const FigureDress&, const FigureDress&) = default;
};

// One ball of snow.
struct Figure {
  std::unique_ptr<FigureDress> dress;  // only the top ball of a snowman has one
  std::uint64_t seed = 0;              // two 24-bit draws at the scoop; read by the drawing only
  std::uint32_t id = 0;                // unique, from the World's counter
  float x = 0, y = 0;                  // centre, px
  float vx = 0, vy = 0;                // px/s
  float r = 0;                         // radius, px
  float snow = 0;                      // snow in the ball, px^2
  float roll = 0;                      // rolling angle, rad
  float offset = 0;                    // x offset from its group's anchor, px
  double pass_until = 0;               // World time until which it passes through standing balls
  FigureState state = FigureState::Held;
};

// A snowman, or a single resting ball.
struct FigureGroup {
  std::vector<std::uint32_t> members;  // figure ids, bottom ball first
  SupportKind support_kind = SupportKind::Window;
  float support_x = 0;                 // from the window's left edge (Window), or screen x (Ground)
  std::uint64_t support_key = 0;       // window handle (Window) or monitor / ground pile index (Ground)
  std::optional<SupportKind> home_kind;  // the kind of support of the spot it left to hide; none: no home
  float home_x = 0;                    // support_x of that spot
  std::uint64_t home_key = 0;          // support_key of that spot
  float home_anchor = 0;               // the group's screen x there
  GroupState state = GroupState::Idle;
  float hop_t = 0;                     // seconds into a hop (0..0.4), or the wait while Peeking
  float hop_from_x = 0, hop_from_y = 0;  // where the hop starts, px
  SupportKind hop_kind = SupportKind::Window;  // support at the end of the hop
  float hop_x = 0;
  std::uint64_t hop_key = 0;
  std::uint32_t id = 0;                // from the World's counter
  float base_y = 0;                    // screen y of the snow surface under the group
  float anchor_x = 0;                  // screen x of the group
  float settle = 0;                    // seconds left of the settle time after a stack
  float alert = 0;                     // 0..1, attention to the cursor
  float walk_t = 0;                    // seconds waited before leaving or coming back
  std::uint8_t visible = 1;            // stands on a visible stretch of its support
  std::int8_t dir = 1;                 // walking direction, -1 or +1
  friend bool operator==(const FigureGroup&, const FigureGroup&) = default;
};

// A figure as a circle, gathered before the particle phase: flakes entering one vanish.
struct FigureCircle {
  float x = 0, y = 0, r = 0;
  friend bool operator==(const FigureCircle&, const FigureCircle&) = default;
};

}  // namespace korvel
