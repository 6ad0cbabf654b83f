// The entry of korvel.exe.
#include <variant>

#include "core/command_line.h"
#include "reports/reports.h"
#include "shell/app_win.h"
#include "shell/command_line.h"

int main() {
  const korvel::CommandLine line = korvel::read_command_line(korvel::process_args());
  // The test report runs alone: no window, no mutex, nothing else of the program.
  if (std::holds_alternative<korvel::TestReportMode>(line)) return korvel::send_test_report();
  return korvel::run_app(line);
}
