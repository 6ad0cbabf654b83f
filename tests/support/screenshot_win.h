// The whole primary screen as the user sees it, overlays included, for Windows tests that look
// at what the program draws.
#pragma once

#include <cstdint>
#include <vector>

namespace korvel::test {

struct Screenshot {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> px;  // 0x00RRGGBB, rows top first
};

Screenshot take_screenshot();

// Rows top to bottom (exclusive) of the primary screen only: a test that looks many times a
// second reads a part of the screen, which a busy X server hands over much sooner.
Screenshot take_screenshot_rows(std::int32_t top, std::int32_t bottom);

}  // namespace korvel::test
