// The tray menu as the system holds it once built: a "Hide now" that outlasts a restart shows on
// the menu's top level, on the Shy Snowmen entry.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui/popup_menu_win.h"
#include "ui/tray_menu.h"

namespace korvel {
namespace {

// The top-level entry that opens a submenu, by position.
int submenu_position(HMENU menu) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (GetSubMenu(menu, i) != nullptr) return i;
  }
  return -1;
}

TEST(TrayMenuWin, HideNowTicksTheShySnowmenEntry) {
  for (const std::uint8_t mode : {0, 1, 2}) {
    TrayMenuState s;
    s.shy_mode = shy_mode_of(mode);
    const UniqueMenu held = build_popup_menu(tray_menu_items(s));
    const HMENU menu = held.get();
    ASSERT_NE(menu, nullptr);
    const int at = submenu_position(menu);
    ASSERT_GE(at, 0);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(at), TRUE, &info));
    EXPECT_EQ((info.fState & MFS_CHECKED) != 0, mode == 1) << int{mode};
    // The submenu's own "Hide now" is ticked as before.
    EXPECT_EQ((GetMenuState(GetSubMenu(menu, at), 41, MF_BYCOMMAND) & MF_CHECKED) != 0, mode == 1) << int{mode};
  }
}

}  // namespace
}  // namespace korvel
