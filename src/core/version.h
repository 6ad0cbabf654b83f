// The program's version, "major.minor.patch". Its one home is project() in CMakeLists.txt; the
// build compiles it into the small object of version.cpp alone, so an exe of another version
// links the same library objects with another such object (and its own version resource).
#pragma once

#include <string_view>

namespace korvel {

extern const std::string_view PROGRAM_VERSION;

}  // namespace korvel
