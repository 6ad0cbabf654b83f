// The debug texts of the screen records, as the start line and the frame step's log lines
// write them: Rect { l: 0, t: 0, r: 10, b: 10 }, Monitor { rect: …, work: … }, [a, b].
#pragma once

#include <span>
#include <string>

#include "core/geometry.h"

namespace korvel {

std::string debug_text(const Rect& r);
std::string debug_text(const Monitor& m);
// The entries in square brackets, joined by ", "; an empty list is "[]".
std::string debug_text(std::span<const Monitor> monitors);

}  // namespace korvel
