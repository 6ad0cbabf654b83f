// The committed program icon: what the generator draws now, and an .ico that Windows reads,
// every image a 32-bit bitmap whose mask agrees with its alpha.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "program_icon.h"

namespace korvel {
namespace {

using tools::PROGRAM_ICON_SIZES;

std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}

std::vector<std::uint8_t> committed_icon() {
  std::ifstream in(KORVEL_TEST_DATA "/../../assets/korvel.ico", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProgramIcon, TheCommittedIconIsWhatTheGeneratorWritesNow) {
  const std::vector<std::uint8_t> ico = committed_icon();
  ASSERT_FALSE(ico.empty());
  EXPECT_TRUE(ico == tools::program_icon_ico()) << "run program_icon assets/korvel.ico";
}

TEST(ProgramIcon, EverySizeIsA32BitImageWithItsMask) {
  const std::vector<std::uint8_t> ico = committed_icon();
  ASSERT_GE(ico.size(), 6u + 16u * PROGRAM_ICON_SIZES.size());
  EXPECT_EQ(le16(ico, 0), 0u);
  EXPECT_EQ(le16(ico, 2), 1u);  // an icon
  ASSERT_EQ(le16(ico, 4), PROGRAM_ICON_SIZES.size());
  std::size_t next = 6 + 16 * PROGRAM_ICON_SIZES.size();
  for (std::size_t i = 0; i < PROGRAM_ICON_SIZES.size(); ++i) {
    const std::uint32_t n = static_cast<std::uint32_t>(PROGRAM_ICON_SIZES[i]);
    SCOPED_TRACE(n);
    const std::size_t e = 6 + 16 * i;
    EXPECT_EQ(ico[e], n % 256);  // 256 is written as 0
    EXPECT_EQ(ico[e + 1], n % 256);
    EXPECT_EQ(ico[e + 2], 0u);
    EXPECT_EQ(le16(ico, e + 4), 1u);
    EXPECT_EQ(le16(ico, e + 6), 32u);
    const std::uint32_t mask_row = (n + 31) / 32 * 4;
    const std::uint32_t bytes = 40 + n * n * 4 + mask_row * n;
    ASSERT_EQ(le32(ico, e + 8), bytes);
    ASSERT_EQ(le32(ico, e + 12), next);  // the images follow one another without gaps
    ASSERT_LE(next + bytes, ico.size());

    const std::size_t at = next;
    EXPECT_EQ(le32(ico, at), 40u);
    EXPECT_EQ(le32(ico, at + 4), n);
    EXPECT_EQ(le32(ico, at + 8), 2 * n);  // colour and mask
    EXPECT_EQ(le16(ico, at + 12), 1u);
    EXPECT_EQ(le16(ico, at + 14), 32u);
    EXPECT_EQ(le32(ico, at + 16), 0u);  // BI_RGB
    // Rows run bottom-up; pixel (x, y) from the top.
    auto pixel = [&](std::uint32_t x, std::uint32_t y) { return le32(ico, at + 40 + ((n - 1 - y) * n + x) * 4); };
    auto masked = [&](std::uint32_t x, std::uint32_t y) {
      return (ico[at + 40 + n * n * 4 + (n - 1 - y) * mask_row + x / 8] >> (7 - x % 8) & 1) != 0;
    };
    std::uint32_t disagree = 0, opaque = 0;
    for (std::uint32_t y = 0; y < n; ++y) {
      for (std::uint32_t x = 0; x < n; ++x) {
        disagree += masked(x, y) != (pixel(x, y) >> 24 == 0) ? 1 : 0;
        opaque += pixel(x, y) >> 24 == 255 ? 1 : 0;
      }
    }
    EXPECT_EQ(disagree, 0u);
    EXPECT_GT(opaque, n * n / 10);
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(pixel(n - 1, n - 1), 0u);
    // The centre is opaque; where the light lines are wide enough it is their colour alone.
    EXPECT_EQ(pixel(n / 2, n / 2) >> 24, 255u);
    if (n >= 32) {
      EXPECT_EQ(pixel(n / 2, n / 2), 0xFF96D2FFu);
    }
    if (n == TRAY_ICON_SIZE) {
      // The same drawing as the tray icon's.
      const std::vector<std::uint32_t> tray = tray_icon_pixels();
      for (std::uint32_t k = 0; k < n * n; ++k) ASSERT_EQ(pixel(k % n, k / n), unpremultiply(tray[k])) << k;
    }
    next += bytes;
  }
  EXPECT_EQ(next, ico.size());
}

}  // namespace
}  // namespace korvel
