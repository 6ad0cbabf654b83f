/*
 * Checks how a captured window becomes a logged snapshot, with literal rectangles and bitmaps
 * standing for the window. snapshot_crop turns two screen rectangles into a crop within the
 * window, crop_opaque cuts those rows out and sets their alpha, and snapshot_blank and
 * snapshot_line judge and describe the result.
 */
#include "ui/window_snapshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace korvel {
namespace {

struct CropCase {
  const char* what;
  Rect window;
  Rect frame;
  std::optional<SnapshotCrop> want;
};

TEST(WindowSnapshot, CropsToTheFrameTheWindowManagerDraws) {
  // A crop is an offset from the window's corner followed by a size: 107 - 100 = 7 across, 293 -
  // 107 = 186 wide. A frame that starts at or beyond the window's far edge gives no crop.
  const CropCase cases[] = {
      {"the invisible resize border is left out", {100, 100, 300, 250}, {107, 100, 293, 243}, SnapshotCrop{7, 0, 186, 143}},
      {"no frame bounds: the whole window", {0, 0, 40, 30}, {0, 0, 40, 30}, SnapshotCrop{0, 0, 40, 30}},
      {"a frame larger than the window is clamped", {10, 10, 50, 40}, {0, 0, 90, 90}, SnapshotCrop{0, 0, 40, 30}},
      {"an empty frame keeps one pixel", {0, 0, 40, 30}, {5, 5, 5, 5}, SnapshotCrop{5, 5, 1, 1}},
      {"a frame past the right edge", {0, 0, 40, 30}, {40, 0, 60, 30}, std::nullopt},
      {"a frame past the bottom edge", {0, 0, 40, 30}, {0, 35, 40, 60}, std::nullopt},
      {"an empty window", {0, 0, 0, 30}, {0, 0, 0, 30}, std::nullopt},
  };
  for (const CropCase& c : cases) EXPECT_EQ(snapshot_crop(c.window, c.frame), c.want) << c.what;
}

TEST(WindowSnapshot, CopiesTheCroppedRowsOpaque) {
  // A 4 x 3 bitmap whose words are their own index, alpha 0 as PrintWindow leaves it.
  std::vector<std::uint32_t> bitmap(12);
  for (std::uint32_t i = 0; i < 12; ++i) bitmap[i] = i;
  // Row 1 of a bitmap 4 wide starts at word 4, so this crop takes words 5, 6, 9 and 10.
  const Snapshot s = crop_opaque(bitmap, 4, {1, 1, 2, 2});
  EXPECT_EQ(s.width, 2u);
  EXPECT_EQ(s.height, 2u);
  EXPECT_EQ(s.pixels, (std::vector<std::uint32_t>{0xFF000005u, 0xFF000006u, 0xFF000009u, 0xFF00000Au}));
  EXPECT_FALSE(snapshot_blank(s));
  const Snapshot white = crop_opaque(std::vector<std::uint32_t>(12, 0x00FFFFFFu), 4, {0, 0, 4, 3});
  EXPECT_TRUE(snapshot_blank(white));
  EXPECT_EQ(white.pixels[0], 0xFFFFFFFFu);
}

TEST(WindowSnapshot, TheLogLine) {
  Snapshot s;
  s.width = 546;
  s.height = 700;
  EXPECT_EQ(snapshot_line("window", "C:\\shots\\a.png", s, 144, "ja", false),
            "settings-shot: window wrote C:\\shots\\a.png 546x700 dpi=144 lang=ja blank=false");
}

}  // namespace
}  // namespace korvel
