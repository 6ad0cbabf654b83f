#include "shell/frame_trees.h"

#include <utility>

#include <fmt/format.h>

#include "core/log.h"
#include "sim/press.h"
#include "tree/tree_config.h"
#include "ui/tree_edit.h"

namespace korvel {
namespace {

void take_picked_tree(World& world, TreeEditSystem& system, TrayPoster& tray) {
  const std::optional<std::uint64_t> picked = std::exchange(world.picked_tree, std::nullopt);
  if (!picked) return;
  if (store_picked_tree(static_cast<std::size_t>(*picked))) request_tree_menu(tray);
  system.settings_refresh();
  // The open menu shows the tree edited before: it closes and opens again for the picked one.
  if (TREE_MENU_OPEN.load()) {
    TREE_MENU_REOPEN = true;
    system.end_menu();
  }
}

void take_dropped_tree(World& world, TreeEditSystem& system, TrayPoster& tray) {
  if (world.tree_drop.index == -1) return;
  const auto index = static_cast<std::size_t>(world.tree_drop.index);
  world.tree_drop.index = -1;
  if (store_dropped_tree(index, world.tree_drop.spec)) request_tree_menu(tray);
  log_line(dragged_tree_line(index, world.tree_drop.spec));
  system.settings_refresh();
}

}  // namespace

void take_tree_config(ShellFrame& shell, TreeEditSystem& system) {
  shell.trees = take_pending_trees();
  if (!shell.trees) return;
  shell.animations_off = system.animations_off();
  if (!shell.trees->config.trees.empty() && !shell.trees->config.trees.front().on) end_tree_edit_mode();
}

TreeEditInput tree_edit_input(TreeEditSystem& system) {
  const bool mode = TREE_EDIT_MODE.load();
  return {mode, mode && system.escape_down()};
}

void settle_tree_edit(World& world, bool mode_before, std::optional<Rect> primary_work_area,
                      TreeEditSystem& system, TrayPoster& tray) {
  for (const PressOutcome& p : world.presses) log_line(press_line(p.x, p.y, p.took));
  take_picked_tree(world, system, tray);
  // The step ended the mode: asked like every end. One asked since the frame read the mode holds
  // already, and the World takes it with the next frame's reading.
  if (!world.tree_edit_mode && TREE_EDIT_MODE) end_tree_edit_mode();
  if (world.tree_edit_mode != mode_before) {
    log_line(fmt::format("tree: edit mode {}", world.tree_edit_mode ? "on" : "off"));
    if (!world.tree_edit_mode && TREE_MENU_OPEN.load()) system.end_menu();
  }
  take_dropped_tree(world, system, tray);
  publish_primary_work_area(primary_work_area);
}

std::string dragged_tree_line(std::size_t index, const TreeSpec& spec) {
  return fmt::format("tree: dragged tree {} to h={:.2f} place={}", index + 1, spec.h, tree_place_text(spec.place));
}

}  // namespace korvel
