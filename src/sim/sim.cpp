#include "sim/sim.h"

#include <algorithm>

#include "sim/cursor.h"
#include "sim/figures.h"
#include "sim/icicles.h"
#include "sim/loose_figures.h"
#include "sim/regions.h"
#include "sim/relax.h"
#include "sim/rng.h"
#include "sim/shy.h"
#include "sim/snowfall.h"
#include "sim/sweep.h"
#include "sim/wind.h"

namespace korvel {

namespace {

// The longest frame the simulation advances by: a stalled frame must not throw the snow far.
constexpr float MAX_FRAME_SECONDS = 0.05f;
// The blizzard strength moves by at most this per second, so it takes 3 s from 0 to 1.
constexpr float STORM_EASE_PER_SECOND = 1.0f / 3.0f;

// Frame timing, the clock, the storm, parity, Shift and the paused monitors. False, with nothing
// changed, when there is no time to advance.
bool advance_clock(World& world, const FrameInput& input) {
  const float dt = std::min(MAX_FRAME_SECONDS, std::max(0.0f, input.dt));
  if (!(dt > 0)) return false;
  world.time += dt;
  world.dt = dt;
  const float target = world.blizzard ? 1.0f : 0.0f;
  const float ease = dt * STORM_EASE_PER_SECOND;
  world.storm += std::clamp(target - world.storm, -ease, ease);
  world.parity = !world.parity;
  world.shift = input.shift;
  if (input.paused != world.paused) world.paused = input.paused;
  return true;
}

}  // namespace

World new_world(std::uint64_t seed, float scale) {
  World world;
  world.rng = seed;
  world.scale = scale >= 0.5f ? scale : 0.5f;
  world.particles.reserve(INITIAL_PARTICLE_ROOM);
  world.particle_spare.reserve(INITIAL_PARTICLE_ROOM);
  // The particle phase's arrays follow the list's length: with the same room, a list that grows
  // while the snow thickens allocates nothing, nor do the regions as the piles spread.
  ParticleScratch& sc = world.particle_scratch;
  for (std::vector<float>* v : {&sc.x, &sc.y, &sc.wx, &sc.wy, &sc.sway}) v->reserve(INITIAL_PARTICLE_ROOM);
  world.grab_regions.reserve(GRAB_REGION_ROOM);
  world.pile_scratch.end_spills.reserve(END_SPILL_ROOM);
  world.draw_list = new_draw_list();
  const float u = uniform(world.rng);
  world.gust_next = 15 + 30 * u;
  return world;
}

// Each phase is one call, in the order the snow needs: the window and pile phases run before
// the pile runs are laid out, the particles after the snowfall, the pile upkeep after the
// particles have landed. Phases not listed here come with the code that owns them, in the place
// their comment marks.
void step(World& world, const FrameInput& input) {
  if (!advance_clock(world, input)) return;
  sync_ground(world, input.monitors);
  seed_snow(world, input);
  update_gusts(world);
  update_surfaces(world, input);
  update_window_piles(world, input);
  drop_vanished_piles(world);
  lay_out_pile_runs(world, input.windows);
  update_cursor_trail(world, input);
  snowfall(world, input);
  push_flakes(world);
  gather_figure_circles(world);
  update_particles(world);
  update_held_figure(world);
  // Placed once before the loose balls fly, so that they meet the snowmen where the carried ball
  // and this frame's piles put them...
  update_figure_groups(world);
  apply_figure_events(world, update_loose_figures(world));
  sweep_piles(world);
  blow_off_piles(world);
  relax_window_piles(world);
  relax_ground_piles(world);
  spawn_end_spills(world);
  melt_piles(world);
  update_icicles(world);
  age_splats(world);
  update_faces(world);
  update_shy_groups(world);
  // ...and once more after the landings, the stacking, the pile phases and the shy walk moved
  // them, so that the drawing and the grab regions see every group where it now stands.
  update_figure_groups(world);
  rebuild_grab_regions(world);
}

}  // namespace korvel
