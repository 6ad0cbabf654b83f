// The face and headwear of a dressed ball: mouth, eyes with lashes and brows, cheeks, nose, the
// head bow and one of seven hats, all following the ball's lean, the cursor and the dress.
#pragma once

#include "draw/draw.h"

namespace korvel {

struct World;
struct Figure;
struct FigureDress;

// The face and headwear of a dressed ball.
void draw_face(const World& world, DrawList& list, const Figure& figure, const FigureDress& dress);

}  // namespace korvel
