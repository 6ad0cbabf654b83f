// The program's start-up, main loop and shutdown on the thread that entered main.
#pragma once

#include "shell/command_line.h"

namespace korvel {

// The exit code when another instance holds the single-instance mutex; the updater counts it
// as a successful start.
constexpr int EXIT_ANOTHER_INSTANCE = 77;
// Start-up could not make the tray window, so the program cannot run.
constexpr int EXIT_START_FAILED = 1;

// Start-up, main loop and shutdown, or the one-shot mode of the command line; the process's
// exit code.
int run_app(const CommandLine& line);

}  // namespace korvel
