// What the self-update says about the running program: its version and its platform name.
#pragma once

#include <string_view>

namespace korvel {

// The version of this build, the one every feed's release is compared with.
constexpr std::string_view RUNNING_VERSION = KORVEL_VERSION;

// The name of this program's entry in a release's platform map.
constexpr std::string_view PLATFORM_NAME = "windows-x64";

}  // namespace korvel
