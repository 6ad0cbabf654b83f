// What a press the mouse hook captured does to the World.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvel {

struct World;
struct PressOutcome;
struct TreeEditInput;

// A captured press at (x, y): the cursor keeps what it holds, or grabs a figure, takes the
// edited tree by a handle or its body, scoops a snowball or picks a tree, in that order; in the
// tree edit mode a press outside the edited tree only picks, and only with Shift. True when the
// cursor holds something or a tree was picked.
bool press_at(World& world, float x, float y);

// The tree edit mode after a frame's presses, from the mode the shell read before them: a press
// that took nothing ends it, a picked tree starts it, and Esc ends it, in that order.
bool next_tree_edit_mode(const TreeEditInput& input, std::span<const PressOutcome> presses, bool picked);

// "shift press at ({},{}): {}"
std::string press_line(std::int32_t x, std::int32_t y, bool success);

}  // namespace korvel
