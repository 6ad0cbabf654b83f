#include "sim/sim.h"

#include <algorithm>
#include <utility>

#include "sim/cursor.h"
#include "sim/figures.h"
#include "sim/holding.h"
#include "sim/icicles.h"
#include "sim/loose_figures.h"
#include "sim/press.h"
#include "sim/regions.h"
#include "sim/relax.h"
#include "sim/rng.h"
#include "sim/shy.h"
#include "sim/snowfall.h"
#include "sim/sweep.h"
#include "sim/tree_hold.h"
#include "sim/tree_motion.h"
#include "sim/tree_world.h"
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

void apply_clear_request(World& world, const ShellFrame& shell) {
  if (shell.clear) clear_snow(world);
}

void apply_snow_kind(World& world, const ShellFrame& shell) {
  if (shell.physics) world.physics = *shell.physics;
}

void apply_tree_config(World& world, const ShellFrame& shell) {
  if (!shell.trees) return;
  sync_trees(world, shell.trees->config, shell.trees->grow_in);
  place_changed_trees(world);
  set_animations_off(world, shell.animations_off);
}

// A release lets go of a held tree where the button came up, else of what the cursor carries.
void apply_pointer_events(World& world, const ShellFrame& shell) {
  world.presses.clear();
  world.picked_tree.reset();
  for (const GrabEvent& e : shell.pointer) {
    const float x = static_cast<float>(e.x);
    const float y = static_cast<float>(e.y);
    if (!e.pressed) {
      if (world.held_tree.held_tree_item != -1) {
        let_go_of_tree_at(world, Vec2{x, y});
      } else {
        release_held(world);
      }
      continue;
    }
    world.presses.push_back({e.x, e.y, press_at(world, x, y)});
  }
}

void apply_tree_edit_mode(World& world, const ShellFrame& shell) {
  if (!shell.tree_edit) return;
  world.tree_edit_mode = next_tree_edit_mode(*shell.tree_edit, world.presses, world.picked_tree.has_value());
}

void apply_foreground(World& world, const ShellFrame& shell) { world.foreground = shell.foreground; }

void apply_weather(World& world, const ShellFrame& shell) {
  world.weather_drift = shell.weather.drift;
  world.gustiness = shell.weather.gustiness;
  world.melt = shell.weather.melt;
  set_blizzard(world, shell.weather.blizzard);
}

std::optional<Vec2> cursor_of(const FrameInput& input) {
  return input.cursor_valid ? std::optional<Vec2>(input.cursor) : std::nullopt;
}

// The trees stand on the ground: while one shows, the ground follows the monitors before they
// are placed on it.
void sync_ground_under_trees(World& world, const FrameInput& input) {
  if (std::any_of(world.trees.begin(), world.trees.end(), tree_shown)) {
    sync_ground(world, input.monitors);
  }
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

// Each phase is one call, in the order the snow needs. The shell's requests come first: the
// clearing and the snow kind before the trees' configuration, which places a tree whose looks
// changed where it stood so that a press of the same frame finds it; the presses before the
// tree edit mode they may change; the weather before the trees and the snow move. The held tree
// follows the cursor and the trees are placed before the snow, so that the pile runs and the
// grab regions see them where they now stand; they sway in the wind after it. Of the snow's
// phases, the window and pile phases run before the pile runs are laid out, the particles after
// the snowfall, the pile upkeep after the particles have landed. Phases not listed here come
// with the code that owns them, in the place their comment marks.
void step(World& world, const FrameInput& input) {
  if (input.shell) {
    const ShellFrame& shell = *input.shell;
    apply_clear_request(world, shell);
    apply_snow_kind(world, shell);
    apply_tree_config(world, shell);
    apply_pointer_events(world, shell);
    apply_tree_edit_mode(world, shell);
    apply_foreground(world, shell);
    apply_weather(world, shell);
    follow_held_tree(world, cursor_of(input), input.windows, std::nullopt);
    keep_tree_appearance(world, input.dt);
    sync_ground_under_trees(world, input);
    keep_tree_placement(world, input.monitors, input.windows, std::nullopt);
  }
  if (advance_clock(world, input)) {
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
    // Placed once before the loose balls fly, so that they meet the snowmen where the carried
    // ball and this frame's piles put them...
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
  if (input.shell) move_trees(world, input.dt);
}

}  // namespace korvel
