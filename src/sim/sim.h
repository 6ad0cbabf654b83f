// The World, the whole state of the snow simulation, and the step that advances it by one frame
// from what the shell saw of the desktop and took for the World (FrameInput). The World lives on
// the user-interface thread alone; `step` holds every phase that advances it, in order, and
// calls nothing of the shell. Outside the step the shell only builds it, takes what the step
// leaves for it (what the presses did, a picked and a dropped tree), and writes the few fields
// that change while the snow is paused too through the phases named for them, which its frame
// lists beside the step: the snowmen's hiding (apply_shy_snowmen) and the animations setting
// (set_animations_off).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/geometry.h"
#include "core/grab_event.h"
#include "draw/draw.h"
#include "sim/figure.h"
#include "sim/ground.h"
#include "sim/held.h"
#include "sim/loose_figures.h"
#include "sim/particle.h"
#include "sim/pile.h"
#include "sim/pile_run.h"
#include "sim/regions.h"
#include "sim/relax.h"
#include "sim/rng.h"
#include "sim/snowphys.h"
#include "sim/sweep.h"
#include "sim/trail.h"
#include "sim/window_index.h"
#include "sim/window_piles.h"
#include "tree/tree.h"

namespace korvel {

// What one captured press did, left in the World for the shell to log and act on.
struct PressOutcome {
  std::int32_t x = 0;  // screen px
  std::int32_t y = 0;  // screen px
  bool took = false;   // the cursor holds something or a tree was picked (press_at)
  friend bool operator==(const PressOutcome&, const PressOutcome&) = default;
};

// What the weather gives the World this frame; the shell's rule for it is decide_snowfall.
struct WeatherPush {
  float drift = 0;        // steady wind, px/s: positive when it blows eastwards
  float gustiness = 0;    // extra turbulence, 0 to 1.5
  bool melt = false;      // above freezing: piles melt
  bool blizzard = false;  // snow falls at the blizzard amount
  friend bool operator==(const WeatherPush&, const WeatherPush&) = default;
};

// The tree edit mode as its owner held it when the shell read it for the frame. The step alone
// decides the frame's mode from it and from what the presses did (a press that took nothing ends
// it, a picked tree starts it, Esc ends it), so that the mode of the rest of the frame, its grab
// regions' among it, is the one the shell then carries out.
struct TreeEditInput {
  bool mode = false;    // the shell's TREE_EDIT_MODE
  bool escape = false;  // Esc is down
  friend bool operator==(const TreeEditInput&, const TreeEditInput&) = default;
};

// What the shell took for the World since the previous frame. A step without it (the tests and
// benches of the snow alone, which set the World's fields themselves) runs neither these
// requests nor the trees' phases.
struct ShellFrame {
  bool clear = false;                    // all snow is cleared
  std::optional<SnowPhysics> physics;    // a new snow kind, when it changed
  std::optional<PendingTrees> trees;     // a changed tree configuration
  bool animations_off = false;           // with `trees`: the client-area animations setting
  std::vector<GrabEvent> pointer;        // the captured presses and releases, in order
  std::optional<TreeEditInput> tree_edit;  // none leaves the World's tree edit mode as it is
  std::optional<Rect> foreground;        // the foreground window's frame, when among the windows
  WeatherPush weather;                   // the weather's push
};

// What the shell hands to `step` each frame; the step only reads it.
struct FrameInput {
  std::vector<DesktopWindow> windows;  // top-level windows in z-order, front first
  std::vector<Monitor> monitors;       // primary first
  std::vector<Rect> paused;            // full rectangles of the monitors where the snow is paused
  float dt = 0;                        // s since the previous frame
  float rate = 0;                      // snowfall: 0.5, 1, 2.2, 3.2 by amount (or fixed); 0 off
  std::int32_t cursor_valid = 0;       // 1 when the cursor position could be read
  Vec2 cursor;                         // px
  bool shift = false;                  // Shift is held
  std::optional<ShellFrame> shell;     // the shell's part; empty in a step of the snow alone
};

// The whole state of the simulation, its fields grouped by the phase that writes them, in the
// order of `step` (a field that several phases write sits with the first). The lists are the hot
// data; s below is `scale`.
struct World {
  // Set by new_world and by the shell at start-up; read by nearly every phase.
  float scale = 1;                            // DPI scale s: system DPI / 96, at least 0.5
  float corner_radius = 0;                    // px, radius of every window's top corners
  std::uint64_t rng = FALLBACK_SEED;          // the one random generator's state, drawn by many phases

  // The shell's requests, taken first: the snow kind, the trees' configuration, the presses and
  // the tree edit mode the shell answers after them, the foreground window and the weather.
  SnowPhysics physics = fresh_snow();         // the current snow kind
  std::vector<Tree> trees;                    // decorated trees, front-most last; also the trees' phases
  bool trees_synced = false;                  // the trees have been built once
  bool animations_off = false;                // client-area animations are off; also once a second by the shell
  std::vector<PressOutcome> presses;          // what this frame's captured presses did
  std::optional<std::uint64_t> picked_tree;   // this frame's tree brought to the front by pick_tree, for the shell
  std::optional<HeldFigure> held;             // the figure the cursor carries
  HeldTree held_tree;                         // a tree being dragged or resized
  bool tree_edit_mode = false;                // tree edit mode is on: this frame's, as the step decided it
  std::optional<Rect> foreground;             // the foreground window's frame, when in the input
  float weather_drift = 0;                    // steady wind from the weather
  float gustiness = 0;                        // extra turbulence from the weather
  bool melt = false;                          // above freezing: piles melt
  bool blizzard = false;                      // snow falls at the blizzard amount
  float drift = 1;                            // +1 or -1, direction of the blizzard wind, drawn as one starts

  // The trees' phases around the snow's: the held tree's follow, appearance, placement, sway.
  TreeDrop tree_drop;                         // a tree let go, waiting to be stored by the shell

  // Written outside the step by apply_shy_snowmen, in every frame also while the snow is paused.
  bool hide_snowmen = false;                  // dressed snowmen walk off and hide
  bool hurry_snowmen = false;                 // hiding snowmen walk four times as fast

  // The clock (advance_clock).
  double time = 0;                            // s; 64-bit so it keeps advancing after days of uptime
  float dt = 0;                               // s, the clamped frame time of this step
  float storm = 0;                            // 0..1, blizzard strength eased toward `blizzard`
  bool parity = false;                        // flips every step, for alternating passes
  bool shift = false;                         // Shift is held this frame
  std::vector<Rect> paused;                   // monitors on which the snow is paused

  // The ground (sync_ground) and the first-frame seeding (seed_snow).
  std::vector<GroundPile> ground_piles;       // one per monitor
  std::vector<Monitor> monitors;              // the monitor list last seen
  Rect screen;                                // bounding rectangle of the monitors
  bool seeded = false;                        // the first-frame seeding has run

  // The gusts (update_gusts).
  double gust_start = -100;                   // s, when the current gust began
  float gust_duration = 0;                    // s, length of the current gust
  float gust_strength = 0;                    // px/s, signed peak (already times s)
  double gust_next = 0;                       // s, earliest time of the next gust
  float gust = 0;                             // px/s, current gust added to the wind

  // The windows and their piles (update_surfaces, update_window_piles, drop_vanished_piles,
  // lay_out_pile_runs).
  std::vector<WindowRect> windows;            // the frame's windows, front first
  std::vector<Surface> surfaces;              // visible window tops with their depths
  std::map<std::uint64_t, Pile> piles;        // window piles by handle, walked in handle order
  double motion_time = 0;                     // s of frame input time, for window speeds
  std::vector<PileRun> pile_runs;             // visible stretches of pile line, laid out each step

  // The cursor (update_cursor_trail).
  CursorSample cursor;                        // the cursor of this frame
  CursorSample prev_cursor;                   // the cursor of the previous frame
  Vec2 cursor_vel;                            // smoothed cursor velocity, px/s
  std::array<TrailRecord, TRAIL_RECORDS> trail{};  // the cursor's wake, a circular buffer
  std::uint64_t trail_next = 0;               // trail record written next, 0..15
  float wake_carry = 0;                       // scale-free px moved since the last wake record
  float wake_side = 1;                        // sign of the next wake record's strength

  // The snow in the air (snowfall, update_particles, and the pile phases that throw some up).
  std::vector<Particle> particles;            // flakes, clumps, puffs, spray, drops, icicles
  float spawn_acc = 0;                        // snowfall accumulator, flakes
  std::vector<Splat> splats;                  // marks where snow hit, at most MAX_SPLATS

  // The snowmen and snowballs (update_held_figure to update_shy_groups).
  std::vector<Figure> figures;                // snowman parts and snowballs
  std::vector<FigureGroup> figure_groups;     // snowmen and resting balls
  std::uint32_t next_figure_id = 1;           // identity counter of figures and groups

  // The pile upkeep (relax_window_piles, relax_ground_piles).
  RelaxClock relax_clock;                     // passes owed to the pile relaxation

  // The last phase (rebuild_grab_regions).
  std::vector<Rect> grab_regions;             // where a Shift-press is taken by the program

  // The scene builder's, after the step (build_scene).
  DrawList draw_list;                         // the frame's drawing commands
  std::vector<float> scene_scratch;           // working buffer of the scene builder
  std::array<std::vector<std::uint32_t>, 3> scene_layers;  // the scene builder's particle indices per layer (room only)

  // Working lists of the step, kept so that warm frames allocate nothing.
  std::vector<FigureCircle> figure_circles;   // figures as circles, gathered before the particles
  std::vector<Particle> particle_spare;       // the other half of the particle phase's double list
  ParticleScratch particle_scratch;           // per-particle wind and sway of the particle phase
  std::vector<RunSpan> run_spans;             // the uncovered stretches of one window's top line
  PileScratch pile_scratch;                   // working lists of the pile phases
  FigureScratch figure_scratch;               // standing balls and outcomes of the loose balls' flight
  std::vector<SweepSpill> sweep_spills;       // snow the cursor's sweep threw up this frame
  RegionScratch region_scratch;               // pieces of the grab regions being cut around windows
  WindowIndex window_index;                   // the surfaces and pile runs by place, made again when they change
};

// Grab regions a World has room for from the start: the piles' regions of a snowy desktop.
inline constexpr std::size_t GRAB_REGION_ROOM = 256;

// Spilled snow of one frame a World has room for from the start: both ends of 32 windows, four
// fragments each, so that a blizzard heaping up at more ends than before allocates nothing.
inline constexpr std::size_t END_SPILL_ROOM = 256;

// A World with every first value: the generator seeded with `seed` and then advanced once by
// the draw that sets the first gust time, room for INITIAL_PARTICLE_ROOM particles (and their
// scratch arrays), GRAB_REGION_ROOM grab regions and END_SPILL_ROOM spills, a new draw list.
// The shell then adds the trees, the snow kind, the corner radius and animations_off.
World new_world(std::uint64_t seed, float scale);

// Advances the world by one frame: every phase that changes the World, in order. The shell's
// requests and the trees' phases run in every frame of the shell, the snow's only when the
// clamped frame time is positive.
void step(World& world, const FrameInput& input);

}  // namespace korvel
