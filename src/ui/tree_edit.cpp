#include "ui/tree_edit.h"

#include "tree/tree_config.h"

namespace korvel {

std::atomic<std::uintptr_t> HOOK_TARGET{0};
TreeEditMode TREE_EDIT_MODE;
std::atomic<bool> TREE_MENU_OPEN{false};
std::atomic<bool> TREE_MENU_REOPEN{false};
SceneRegions SCENE_REGIONS{TREE_EDIT_MODE};
WorkAreaSlot PRIMARY_WORK_AREA;

namespace {

bool set_on(std::uint64_t set, std::uint64_t ends) { return (set & 1) != 0 && set >> 1 == ends; }

}  // namespace

bool TreeEditMode::load() const {
  // In this order the two give the mode as it stood when the set word was read, or an end asked
  // since.
  const std::uint64_t set = set_.load();
  return set_on(set, ends_.load());
}

TreeEditMode& TreeEditMode::operator=(bool on) {
  set(on, ends_.load());
  return *this;
}

bool TreeEditMode::start() {
  // One count for the answer and the setting: an end asked after it was read outlives the start.
  const std::uint64_t ends = ends_.load();
  const bool was_on = set_on(set_.load(), ends);
  set(true, ends);
  return !was_on;
}

void TreeEditMode::ask_end() { ends_.fetch_add(1); }

std::uint64_t TreeEditMode::ends_asked() const { return ends_.load(); }

void TreeEditMode::set(bool on, std::uint64_t ends) { set_.store(ends << 1 | (on ? 1 : 0)); }

void SceneRegions::publish(std::vector<Rect> rects) { list_.publish({mode_.ends_asked(), std::move(rects)}); }

bool SceneRegions::contains(std::int32_t x, std::int32_t y) const {
  return list_.read([&](const List& list) {
    return list.ends == mode_.ends_asked() && point_in_any(list.rects, static_cast<float>(x), static_cast<float>(y));
  });
}

void publish_primary_work_area(std::optional<Rect> area) {
  std::lock_guard lock(PRIMARY_WORK_AREA.lock);
  PRIMARY_WORK_AREA.area = area;
}

std::optional<Rect> primary_work_area() {
  std::lock_guard lock(PRIMARY_WORK_AREA.lock);
  return PRIMARY_WORK_AREA.area;
}

bool post_tree_menu_request(TrayPoster& tray) {
  const std::uintptr_t window = HOOK_TARGET.load();
  if (window == 0) return false;
  return tray.post(window, WM_OPEN_TREE_MENU);
}

void request_tree_menu(TrayPoster& tray) {
  if (!trees_on()) return;
  if (TREE_EDIT_MODE.start()) post_tree_menu_request(tray);
}

void end_tree_edit_mode() { TREE_EDIT_MODE.ask_end(); }

}  // namespace korvel
