// Snowmen and snowballs as drawing commands: ground shadows, balls with their speckles, twig
// arms, chest decorations, scarves and bows; face_draw.h draws the faces and hats. The figure
// layer of the scene; it only reads the World.
#pragma once

#include <cstdint>

#include "draw/draw.h"

namespace korvel {

struct World;
struct Figure;
struct FigureDress;

// The figure layer: ground shadows, then every visible group bottom ball first, then the balls
// in no group.
void draw_figures(const World& world, DrawList& list);

// One ball: outline, shaded body, lit face, highlight and the speckles that turn as it rolls.
void draw_ball(DrawList& list, float s, const Figure& figure);

// A ribbon bow centred at (x, y), of size `size`, turned by `angle`; `line_base` is the scale.
void draw_figure_bow(DrawList& list, float x, float y, float size, float angle, Color c, float line_base);

// How much a figure leans sideways, -1 (left) to 1: towards the cursor, or a slow idle sway.
float figure_sway(const World& world, const Figure& figure);

// The drawing's per-figure randomness: hash01 of the figure's seed with key k.
float figure_hash(const Figure& figure, std::int64_t k);

}  // namespace korvel
