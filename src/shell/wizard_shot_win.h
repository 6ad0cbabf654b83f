// The wizard's screenshot mode: one step of the wizard as a preview, run for a moment and
// written as a PNG picture, then closed.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvel {

// --wizard-shot=: the step of --wizard-step= (1 when absent or no number), as if location
// access were off when --wizard-location=off, written to `path`. True when the picture was
// written whole.
bool wizard_shot(std::span<const std::string> args, std::string_view path);

}  // namespace korvel
