// Icicles under the bottom edges of windows that carried thick snow for a while: they grow,
// drip in thaw weather and fall as a whole when their window is shaken, narrowed or gone.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geometry.h"
#include "sim/pile.h"

namespace korvel {

struct World;

// The most icicles one pile holds: fourteen, and a last one's smaller sister.
constexpr std::size_t ICICLE_ROOM = 15;

// The icicle pass: laden time, new icicles under thick snow, growth, and drops in thaw weather.
void update_icicles(World& world);

// Whether the icicle pass would change nothing visible: every icicle has its full length and no
// pile carries snow thick enough to grow a new one where one could grow. (The drops of thaw
// weather are the melt's, which keeps the snow moving on its own.)
bool icicles_at_rest(const World& world);

// Makes every icicle of the list fall from under a window with the given left and bottom
// edges, carried along by the window's velocity; short ones just vanish. Empties the list.
void drop_icicles(World& world, float left, float bottom, std::vector<Icicle>& icicles, Vec2 velocity);

}  // namespace korvel
