// Looking into the menus the tray and the tree build as lists of items.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/tray_menu.h"

namespace korvel::test {

// The item (not a separator or submenu) with the id, searched depth first through the
// submenus; null when there is none.
const MenuItem* find_id(const std::vector<MenuItem>& items, std::uint16_t id);

}  // namespace korvel::test
