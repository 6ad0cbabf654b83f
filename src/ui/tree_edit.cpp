#include "ui/tree_edit.h"

#include "tree/tree_config.h"

namespace korvel {

std::atomic<std::uintptr_t> HOOK_TARGET{0};
std::atomic<bool> TREE_EDIT_MODE{false};
std::atomic<bool> TREE_MENU_OPEN{false};
std::atomic<bool> TREE_MENU_REOPEN{false};
SceneRegions SCENE_REGIONS;
WorkAreaSlot PRIMARY_WORK_AREA;
std::atomic<TrayPoster> TRAY_POSTER{platform_tray_poster()};

void SceneRegions::publish(std::vector<Rect> rects) { list_.publish({emptied_.load(), std::move(rects)}); }

void SceneRegions::empty() { emptied_.fetch_add(1); }

bool SceneRegions::contains(std::int32_t x, std::int32_t y) const {
  return list_.read([&](const List& list) {
    return list.emptied == emptied_.load() &&
           point_in_any(list.rects, static_cast<float>(x), static_cast<float>(y));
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

bool post_tree_menu_request() {
  const std::uintptr_t window = HOOK_TARGET.load();
  const TrayPoster post = TRAY_POSTER.load();
  if (window == 0 || post == nullptr) return false;
  return post(window, WM_OPEN_TREE_MENU);
}

void request_tree_menu() {
  if (!trees_on()) return;
  if (!TREE_EDIT_MODE.exchange(true)) post_tree_menu_request();
}

void end_tree_edit_mode() {
  TREE_EDIT_MODE.store(false);
  SCENE_REGIONS.empty();
}

}  // namespace korvel
