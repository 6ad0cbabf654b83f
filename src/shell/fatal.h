// Fatal internal errors: the process-wide hook writes "panic: {}" with the error's place and
// message to the log and hands the error to the crash-report client when one runs (which waits
// a bounded time for its delivery), then the error takes its course (the process ends).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// The text of the log line: "panic: {file}:{line}: {message}".
std::string fatal_error_text(std::string_view message, const char* file, std::uint32_t line);

// Writes the line; installed first at start-up, so every later fatal error is logged.
void log_fatal_error(std::string_view text);

// Makes uncaught exceptions, std::terminate and (on Windows) unhandled structured exceptions
// such as access violations go through log_fatal_error and the crash-report client.
void install_fatal_error_hook();

// The unhandled-exception filter on Windows (crash_filter_win.cpp); nothing natively, where
// the sanitizers own the crash signals.
void install_crash_filter();

// A state the program cannot go on from: logged and reported as a fatal error, then the
// process aborts. The place is the caller's, from the builtins behind std::source_location,
// which clang's libstdc++ support lacks before clang 15.
[[noreturn]] void fatal_error(std::string_view message, const char* file = __builtin_FILE(),
                              std::uint32_t line = __builtin_LINE());

}  // namespace korvel
