// The entry of korvel.exe.
#include "core/command_line.h"
#include "reports/reports.h"
#include "shell/app_win.h"
#include "shell/run_options.h"

int main() {
  const std::vector<std::string> args = korvel::process_args();
  // The test report runs alone: no window, no mutex, nothing else of the program.
  if (korvel::has_arg(args, "--test-report")) return korvel::send_test_report();
  return korvel::run_app(args);
}
