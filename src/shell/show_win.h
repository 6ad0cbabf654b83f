// The --show= preview: the intro and the wizard, or the wizard alone, as a preview that changes
// nothing, until the user closes the wizard.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvel {

// value: the text after "--show="; --mute silences the intro.
void show_preview(std::span<const std::string> args, std::string_view value);

}  // namespace korvel
