#include "shell/tray_icon.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) { return px[y * TRAY_ICON_SIZE + x]; }

TEST(TrayIcon, SixtyLinesOutlineFirst) {
  DrawList list = new_draw_list();
  tray_icon_commands(list);
  ASSERT_EQ(list.cmds.size(), 60u);
  for (const DrawCmd& c : list.cmds) EXPECT_EQ(c.tag, DrawTag::Line);
  EXPECT_EQ(list.cmds[29].color, rgba(30, 60, 110, 1.0f));
  EXPECT_EQ(list.cmds[30].color, rgba(150, 210, 255, 1.0f));
}

TEST(TrayIcon, ASnowflakeWithItsFirstArmUp) {
  const std::vector<std::uint32_t> px = tray_icon_pixels();
  ASSERT_EQ(px.size(), 1024u);
  EXPECT_EQ(at(px, 16, 16), 0xFF96D2FFu);  // the light colour, opaque, at the centre
  EXPECT_EQ(at(px, 0, 0), 0u);
  EXPECT_NE(at(px, 16, 3) >> 24, 0u);  // on the upward arm
  EXPECT_EQ(at(px, 3, 16), 0u);        // left of the centre lies between two arms
  EXPECT_EQ(at(px, 31, 31), 0u);
  // Six-fold: the arm pointing up-right at 30 degrees past vertical carries colour too.
  EXPECT_NE(at(px, 16 + 10, 16 - 6) >> 24, 0u);
}

TEST(TrayIcon, UnpremultiplyRestoresStraightChannels) {
  EXPECT_EQ(unpremultiply(0u), 0u);
  EXPECT_EQ(unpremultiply(0xFF102030u), 0xFF102030u);
  EXPECT_EQ(unpremultiply(0x80404040u), 0x80808080u);
  EXPECT_EQ(unpremultiply(0x10FF0000u), 0x10FF0000u);  // clamped, never above 255
}

}  // namespace
}  // namespace korvel
