// What system_win.cpp gives beyond system.h, for Windows callers only: the stack of a thread
// stopped by an exception, from its CONTEXT, for the unhandled-exception filter.
#pragma once

#include <windows.h>

#include <vector>

#include "reports/event.h"

namespace korvel {

// Oldest frame first, unwound through the modules' unwind tables (x64).
std::vector<StackFrame> stack_from_context(const CONTEXT& context);

}  // namespace korvel
