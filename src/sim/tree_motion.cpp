/*
 * Advances the sway of the trees and the swing of their decorations by one frame. For each visible
 * tree move_trees runs sway_tiers, which turns the wind at the tree's centre into a sideways
 * offset per tier, then refresh_layout, which fits the angle arrays to the current layout, and
 * last sway_spring for each ornament and swag, which uses those offsets to find where the
 * decoration hangs now. The state lives in the Tree and carries over from frame to frame; reduced
 * motion sets it to rest instead.
 */
#include "sim/tree_motion.h"

#include <algorithm>
#include <cmath>

#include "sim/wind.h"
#include "tree/decor_layout.h"

namespace korvel {
namespace {

// A longer frame counts as this much, so the spring steps below stay small enough to remain stable
// after a stall.
constexpr float MAX_FRAME_SECONDS = 0.05f;
// The lowest tier follows the wind at the top this much later per tier, s.
constexpr double TIER_DELAY = 0.08;
// A bound on the wind history however the clock behaves: at 0.08 s per tier and up to eight
// tiers the history spans 0.56 s, far fewer frames than this.
constexpr std::size_t MAX_WIND_SAMPLES = 1024;
constexpr float MAX_SWING = 0.314f;  // rad

float sign_of(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

// Leaves wind_level and wind_history alone; only the visible offsets, angles and their speeds go
// to zero.
void stop_motion(Tree& t) {
  t.tier_sway.fill(0);
  t.tier_sway_speed.fill(0);
  std::fill(t.ornament_angle.begin(), t.ornament_angle.end(), 0.0f);
  std::fill(t.ornament_spin.begin(), t.ornament_spin.end(), 0.0f);
  std::fill(t.swag_angle.begin(), t.swag_angle.end(), 0.0f);
  std::fill(t.swag_spin.begin(), t.swag_spin.end(), 0.0f);
}

// The target of the newest sample not later than the time, or of the oldest when none is.
float target_at(const std::deque<WindSample>& history, double time) {
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (it->time <= time) return it->target;
  }
  return history.empty() ? 0.0f : history.front().target;
}

void sway_tiers(World& world, Tree& t, float dt) {
  const TreePlacement& p = *t.placement;
  const float top = static_cast<float>(p.rect.t);
  const float bottom = static_cast<float>(p.rect.b);
  const float height = bottom - top;
  const float s = world.scale;

  const Vec2 centre{(static_cast<float>(p.rect.l) + static_cast<float>(p.rect.r)) * 0.5f, (top + bottom) * 0.5f};
  // Follows the wind with a time constant of about one second: a 16 ms frame closes 1.6 % of the
  // gap, so the tree does not jerk with each change of the wind.
  t.wind_level += dt * (wind_at(world, centre.x, centre.y).x - t.wind_level);
  // Nothing happens below 30 s, and the full lean comes at 500 s. With s = 1, a level of 265 gives
  // a strength of 0.5, which leans a tree 400 px high by 7 px.
  const float strength = std::clamp((std::fabs(t.wind_level) - 30 * s) / (500 * s - 30 * s), 0.0f, 1.0f);
  const float target = strength > 0 ? sign_of(t.wind_level) * strength * 0.035f * height : 0.0f;

  const std::size_t tiers = std::min(p.ledges.size(), MAX_TIERS);
  const double span = TIER_DELAY * static_cast<double>(tiers > 0 ? tiers - 1 : 0);
  // The pruning tests the second sample, not the first: the front goes only once its successor is
  // old enough for the longest delay, so target_at still finds a sample for the lowest tier.
  t.wind_history.push_back({world.time, target});
  while (t.wind_history.size() >= 2 && t.wind_history[1].time <= world.time - span) t.wind_history.pop_front();
  while (t.wind_history.size() > MAX_WIND_SAMPLES) t.wind_history.pop_front();

  for (std::size_t i = 0; i < tiers; ++i) {
    // With three tiers the delays are 0.16, 0.08 and 0 s from the lowest to the top. The small
    // addition keeps a sample at exactly that time from being missed through rounding.
    const double when = world.time - TIER_DELAY * static_cast<double>(tiers - 1 - i) + 0.0001;
    // Lower tiers stand stiffer; a tree of no height does not sway.
    const float below = height > 0 ? std::max((bottom - static_cast<float>(p.ledges[i].b)) / height, 0.0f) : 0.0f;
    // A tier whose lower edge is halfway up the tree gets 0.35 of the top's target.
    const float tier_target = target_at(t.wind_history, when) * std::pow(below, 1.5f);
    float& sway = t.tier_sway[i];
    float& speed = t.tier_sway_speed[i];
    // The speed is updated first and the offset then uses the new speed, which keeps the spring
    // steadier than using the old one. The damping is weak enough to let a tier overshoot a
    // little.
    speed += dt * (40 * (tier_target - sway) - 6 * speed);
    sway += dt * speed;
    if (std::fabs(speed) < 0.01f && tier_target == 0 && std::fabs(sway) < 0.001f) {
      sway = 0;
      speed = 0;
    }
  }
}

void refresh_layout(const World& world, Tree& t) {
  const LayoutKey key{t.spec, t.placement->rect};
  if (t.layout && t.layout_key == key) return;
  DecorLayout layout = layout_decorations(*t.placement, t.spec, world.scale);
  const std::size_t ornaments = layout.ornament_spots.size();
  // Swings are reset only when the number of ornaments changes, so a tree that is moved or resized
  // with the same count keeps swinging.
  if (t.ornament_angle.size() != ornaments || t.ornament_spin.size() != ornaments) {
    t.ornament_angle.assign(ornaments, 0.0f);
    t.ornament_spin.assign(ornaments, 0.0f);
  }
  const std::size_t swags = layout.swags.size();
  if (t.swag_angle.size() != swags || t.swag_spin.size() != swags) {
    t.swag_angle.assign(swags, 0.0f);
    t.swag_spin.assign(swags, 0.0f);
  }
  t.layout = std::move(layout);
  t.layout_key = key;
}

std::size_t tier_of(std::uint64_t tier) { return static_cast<std::size_t>(std::min<std::uint64_t>(tier, MAX_TIERS - 1)); }

}  // namespace

void sway_spring(const SwayContext& ctx, float& angle, float& spin, std::size_t tier, float x, float y) {
  const float s = ctx.scale;
  float push = 0;
  if (ctx.cursor.present) {
    const float offset = ctx.tier_sway ? (*ctx.tier_sway)[std::min(tier, MAX_TIERS - 1)] : 0.0f;
    // The distance is taken to the point where the decoration hangs after its tier has swayed, as
    // a share of a reach of 40 s.
    const float q = std::hypot(ctx.cursor.x - (x + offset), ctx.cursor.y - y) / (40 * s);
    // With s = 1, a cursor 20 px away moving at 400 px/s pushes with 0.5 x 30 = 15. The speed term
    // reaches its limit of 60 at 800 px/s, and a cursor slower than 20 px/s does not push.
    if (q < 1 && std::fabs(ctx.vx) >= 20 * s) push = (1 - q) * std::clamp(0.075f * ctx.vx / s, -60.0f, 60.0f);
  }
  float w = spin - push * ctx.dt;
  w = w + (-4 * w - 60 * angle) * ctx.dt;
  float a = angle + w * ctx.dt;
  // At the limit the spin is dropped too, or it would keep pressing the decoration against the
  // stop.
  if (std::fabs(a) > MAX_SWING) {
    a = std::clamp(a, -MAX_SWING, MAX_SWING);
    w = 0;
  }
  if (std::fabs(a) < 0.001f && std::fabs(w) < 0.01f) {
    a = 0;
    w = 0;
  }
  angle = a;
  spin = w;
}

void move_trees(World& world, float dt) {
  const float frame = std::clamp(dt, 0.0f, MAX_FRAME_SECONDS);
  // While something is held the cursor counts as absent, so dragging past a tree does not stir its
  // decorations.
  const bool holding = world.held.has_value() || world.held_tree.held_tree_item != -1;
  for (Tree& t : world.trees) {
    if (!tree_shown(t) || !t.placement || t.covered) continue;
    if (t.reduce_motion) {
      stop_motion(t);
      continue;
    }
    // Order matters: the springs below read this frame's tier offsets, and the layout they use
    // exists only after refresh_layout.
    sway_tiers(world, t, frame);
    refresh_layout(world, t);

    SwayContext ctx;
    ctx.cursor = holding ? CursorSample{} : world.cursor;
    ctx.tier_sway = &t.tier_sway;
    ctx.vx = world.cursor_vel.x;
    ctx.scale = world.scale;
    ctx.dt = frame;
    const DecorLayout& layout = *t.layout;
    // The shortest of the three sizes bounds the loop, so no index can run past an array even if
    // one differs.
    const std::size_t ornaments = std::min({t.ornament_angle.size(), t.ornament_spin.size(), layout.ornament_spots.size()});
    for (std::size_t k = 0; k < ornaments; ++k) {
      const OrnamentSpot& o = layout.ornament_spots[k];
      sway_spring(ctx, t.ornament_angle[k], t.ornament_spin[k], tier_of(o.tier), o.x, o.y);
    }
    const std::size_t swags = std::min({t.swag_angle.size(), t.swag_spin.size(), layout.swags.size()});
    for (std::size_t k = 0; k < swags; ++k) {
      const Swag& g = layout.swags[k];
      // A swag is pushed at its lowest point, the middle between its ends lowered by the sag.
      sway_spring(ctx, t.swag_angle[k], t.swag_spin[k], tier_of(g.tier), (g.x0 + g.x1) / 2, (g.y0 + g.y1) / 2 + g.sag);
    }
  }
}

}  // namespace korvel
