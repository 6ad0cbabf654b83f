// What the crash-report client asks of the system: the operating system's description, the
// calling thread's stack, and standard error. Windows: system_win.cpp; native: system_posix.cpp.
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "reports/event.h"

namespace korvel {

// The event's "os" context: name, version and build.
nlohmann::json os_context();

// The calling thread's stack, oldest frame first, leaving out this function and the given
// number of its callers.
std::vector<StackFrame> capture_stack(int skip);

// Writes the text to standard error as it stands, also from a program without a console.
void write_stderr(std::string_view text);

}  // namespace korvel
