/*
 * Turns button events into a swallow-or-pass answer and, for swallowed left presses, into paired
 * grab events for the frame step. A left press first gathers its facts, then asks
 * decide_left_press, and only a Swallow with room in the queue sets the capture flag that its
 * release looks for. A swallowed right press queues nothing and at most asks for the tree menu.
 * The frame side empties the queues and publishes the regions that later presses are tested
 * against.
 */
#include "shell/mouse_hook.h"

#include <fmt/format.h>

#include "core/log.h"
#include "ui/tree_edit.h"

namespace korvel {

RingQueue<MouseClick, HOOK_CLICKS_MAX> HOOK_CLICKS;
RingQueue<GrabEvent, HOOK_GRABS_MAX> HOOK_GRABS;
Published<std::vector<Rect>> SHIFT_REGIONS;
std::atomic<bool> LEFT_CAPTURED{false};
std::atomic<bool> RIGHT_CAPTURED{false};

namespace {

bool left_down(const HookEvent& e, HookSystem& system) {
  const bool shift = system.shift_held();
  const bool edit_mode = TREE_EDIT_MODE.load();
  bool over_own_window = false;
  bool scene_hit = false;
  // Outside the edit mode both facts stay false and decide_left_press does not look at them, so
  // the window lookup is spared.
  if (edit_mode) {
    // Only the program's own windows that take clicks keep it; the overlays are click-through
    // and count as the scene.
    over_own_window = system.own_window_at(e.x, e.y);
    scene_hit = !over_own_window && hit_scene_regions(e.x, e.y);
  }
  const bool shift_hit = shift && hit_shift_regions(e.x, e.y);
  // Recorded before the decision, so presses that pass on to a window are queued too.
  HOOK_CLICKS.push({e.x, e.y, shift, shift_hit});  // not recorded when HOOK_CLICKS_MAX wait
  switch (decide_left_press(edit_mode, over_own_window, scene_hit, shift, shift_hit)) {
    case LeftPress::Pass:
      return false;
    case LeftPress::EndEditModeAndPass:
      end_tree_edit_mode();  // asked: from now on the mode and its regions read as off
      return false;
    case LeftPress::Swallow:
      break;
  }
  // This press takes one place and its release, pushed later without a check, needs the other.
  // With 1023 of 1024 events waiting one place is left, so the press passes on and no capture is
  // set.
  if (HOOK_GRABS.room() < 2) return false;
  LEFT_CAPTURED.store(true);
  HOOK_GRABS.push({e.x, e.y, true});
  return true;
}

bool right_down(const HookEvent& e, HookSystem& system) {
  if (!TREE_EDIT_MODE.load() || !hit_scene_regions(e.x, e.y)) return false;
  if (system.own_window_at(e.x, e.y)) return false;
  // Captured even when no menu is posted, because one is open already or no target window is set;
  // the release is then swallowed like its press.
  RIGHT_CAPTURED.store(true);
  if (!TREE_MENU_OPEN.load() && HOOK_TARGET.load() != 0) system.post_tree_menu();
  return true;
}

}  // namespace

bool hit_scene_regions(std::int32_t x, std::int32_t y) { return SCENE_REGIONS.contains(x, y); }

bool hit_shift_regions(std::int32_t x, std::int32_t y) {
  return SHIFT_REGIONS.read(
      [&](const std::vector<Rect>& rects) { return point_in_any(rects, static_cast<float>(x), static_cast<float>(y)); });
}

void reset_hook_input() {
  SHIFT_REGIONS.publish({});
  LEFT_CAPTURED.store(false);
  HOOK_GRABS.take_all();
}

LeftPress decide_left_press(bool edit_mode, bool over_own_window, bool scene_hit, bool shift,
                            bool shift_hit) {
  // The order of the tests matters: in the edit mode an own window wins over everything, and a
  // Shift-press on snow counts as the scene's. So with the mode on and no tree under the point,
  // Shift over a Shift region gives Swallow and the mode goes on, while the same press without
  // Shift ends it.
  const bool shift_take = shift && shift_hit;
  if (edit_mode && over_own_window) return LeftPress::Pass;
  if (edit_mode && !scene_hit && !shift_take) return LeftPress::EndEditModeAndPass;
  if (!edit_mode && !shift_take) return LeftPress::Pass;
  return LeftPress::Swallow;
}

bool mouse_hook_event(const HookEvent& e, HookSystem& system) {
  switch (e.button) {
    case HookButton::LeftDown:
      return left_down(e, system);
    case HookButton::LeftUp:
      // Swallowed wherever it happens, so the window below never sees half a click.
      if (!LEFT_CAPTURED.exchange(false)) return false;
      HOOK_GRABS.push({e.x, e.y, false});  // its press left room for it
      return true;
    case HookButton::RightDown:
      return right_down(e, system);
    case HookButton::RightUp:
      // The exchange reads and clears the flag in one step, so one captured press swallows one
      // release.
      return RIGHT_CAPTURED.exchange(false);
    case HookButton::LeftDoubleClick:
      break;
  }
  return false;
}

std::vector<MouseClick> take_hook_clicks() { return HOOK_CLICKS.take_all(); }

void drain_hook_clicks() {
  for (const MouseClick& c : take_hook_clicks()) {
    if (c.shift) log_line(fmt::format("hook: shift+press at ({},{}) over snow={}", c.x, c.y, c.hit));
  }
}

std::vector<GrabEvent> take_hook_grabs() { return HOOK_GRABS.take_all(); }

void publish_hook_regions(std::vector<Rect> shift_regions, std::vector<Rect> scene_regions) {
  SHIFT_REGIONS.publish(std::move(shift_regions));
  SCENE_REGIONS.publish(std::move(scene_regions));
}

}  // namespace korvel
