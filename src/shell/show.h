// The --show= preview's value: the intro (then the wizard), or the wizard at a step.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

struct ShowRequest {
  bool intro = false;       // "intro": the intro, then the wizard from its first step
  std::uint32_t step = 1;   // the wizard's first step, counted from 1
};

// "intro", or "wizard" followed by any colons and an unsigned decimal (an optional "+"; no
// number gives step 1, a huge one the last step). Nothing for any other value, "Intro" too.
std::optional<ShowRequest> parse_show(std::string_view value);

}  // namespace korvel
