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

}  // namespace korvel::test
