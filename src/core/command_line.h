// The process's own command line (command_line_win.cpp, command_line_posix.cpp).
#pragma once

#include <string>
#include <vector>

namespace korvel {

// The process arguments, program path first, as UTF-8; empty when the system gives none.
std::vector<std::string> process_args();

}  // namespace korvel
