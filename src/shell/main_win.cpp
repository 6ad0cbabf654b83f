// The entry of korvel.exe.
#include <windows.h>

#include <variant>

#include "core/command_line.h"
#include "reports/reports.h"
#include "shell/app_win.h"
#include "shell/command_line.h"
#include "shell/report_endpoint.h"

// mingw-w64's start of a program with a window: the run time, the static constructors, main.
extern "C" int WinMainCRTStartup();

// The process's first code, before the run time and every static constructor: from here on a
// library loaded by name (each delay-loaded system library at its first call among them) comes
// from System32 alone, never from the program's folder, where anyone could have left a file of
// its name. It cannot fail with this flag on the systems the program runs on, and there is no
// log yet to tell it to.
extern "C" int korvel_entry() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  return WinMainCRTStartup();
}

int main() {
  const korvel::CommandLine line = korvel::read_command_line(korvel::process_args());
  // The test report runs alone: no window, no mutex, nothing else of the program.
  if (std::holds_alternative<korvel::TestReportMode>(line)) return korvel::send_test_report(korvel::report_endpoint());
  return korvel::run_app(line);
}
