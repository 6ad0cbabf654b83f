#include "core/version.h"

#ifndef KORVEL_VERSION
#error "the build names the program version (korvel_add_version in cmake/korvel.cmake)"
#endif

namespace korvel {

// A literal, so the value is there before any constructor of another file reads it.
extern constexpr std::string_view PROGRAM_VERSION = KORVEL_VERSION;

}  // namespace korvel
