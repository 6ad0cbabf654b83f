// Snowballs and snowmen: their placement on the snow they stand in, settling, scattering and
// dissolving, their dress, the faces' timers. The records are in figure.h and held.h; the
// cursor's hold, scoop, carry and throw are in holding.h (included here, as every user of the
// figures plays with them through the cursor), the flight of loose balls in loose_figures.h.
// Everything runs on the user-interface thread inside `step`, except the press and release calls
// of the frame step.
#pragma once

#include <array>
#include <cstdint>

#include "core/color.h"
#include "sim/figure.h"
#include "sim/holding.h"
#include "sim/pile_run.h"

namespace korvel {

struct World;

// The eight opaque colours of scarves, hats, accents and chest lights.
inline constexpr std::array<Color, 8> DRESS_COLORS{{
    {1, 214, 48, 56},
    {1, 36, 150, 88},
    {1, 48, 108, 210},
    {1, 242, 186, 36},
    {1, 138, 78, 192},
    {1, 236, 108, 160},
    {1, 28, 160, 170},
    {1, 242, 128, 36},
}};

// A scoop is refused once this many figures exist.
constexpr std::size_t MAX_FIGURES = 40;

// A scoop gathers the snow of the columns within SCOOP_REACH x s of the press, column j away
// giving scoop_share(j, reach) of its height, and needs half a disc of radius 3.5 s of snow.
constexpr float SCOOP_REACH = 5.5f;
float scoop_share(std::int64_t j, float reach);
float scoop_need(float scale);

// The radius of a ball holding `snow` px^2: sqrt(2 snow / pi).
float ball_radius(float snow);

// ---- Lookups by identity (linear: figures are few) ----

// The next identity from the World's one counter of figures and groups.
std::uint32_t next_figure_identity(World& world);
Figure* find_figure(World& world, std::uint32_t id);
const Figure* find_figure(const World& world, std::uint32_t id);
// The first group whose members contain the id; null when there is none.
FigureGroup* group_of(World& world, std::uint32_t id);
const FigureGroup* group_of(const World& world, std::uint32_t id);
FigureGroup* find_group(World& world, std::uint32_t group_id);

// ---- Groups (resting snowmen and snowballs) ----

// Places every group and its members on their support; removes the groups whose support is
// gone, their balls falling loose. Twice per step.
void update_figure_groups(World& world);

// A loose ball landed on `run` with the snow surface at surface_y: it rests there, alone or as
// the base of the snowman it carries.
void settle_figure(World& world, std::uint32_t id, const PileRun& run, float surface_y);

// When the figure is the first member of a carried group: throws that group apart.
void scatter_carried(World& world, std::uint32_t id);

// Throws every resting group off the window, with the velocity and a random spread.
void dissolve_window_groups(World& world, std::uint64_t window, float vx, float vy, float spread);

// Throws a ball off a snowman: loose with the velocity, passing through standing balls for a
// moment, its face startled.
void knock_loose(World& world, Figure& figure, float vx, float vy);

// A new random dress for the top ball of a new snowman.
FigureDress make_dress(World& world);

// The figures as circles for the particle phase (members of hidden groups left out).
void gather_figure_circles(World& world);

// Blink times, the settle timers after a stack and the snowmen's attention to the cursor.
void update_faces(World& world);

}  // namespace korvel
