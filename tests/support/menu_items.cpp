/*
 * Searches a menu tree in list order; the result points into the caller's vector and is not a
 * copy.
 */
#include "support/menu_items.h"

namespace korvel::test {

const MenuItem* find_id(const std::vector<MenuItem>& items, std::uint16_t id) {
  for (const MenuItem& it : items) {
    if (it.kind == MenuItemKind::Item && it.id == id) return &it;
    if (const MenuItem* sub = find_id(it.submenu, id)) return sub;
  }
  return nullptr;
}

}  // namespace korvel::test
