/*
 * Ends the process on a fatal error, reached through std::terminate or a direct fatal_error call.
 * Both ways write the log line before they report, so the line does not depend on the report
 * getting through, and both end in abort.
 */
#include "shell/fatal.h"

#include <cstdlib>
#include <exception>

#include <fmt/format.h>

#include "core/log.h"
#include "reports/reports.h"
#include "reports/system.h"

namespace korvel {
namespace {

[[noreturn]] void on_terminate() {
  std::string type = "terminate";
  std::string message = "terminate called";
  // Null when no exception is being handled, as after a plain std::terminate call; the default
  // texts then stand.
  if (const std::exception_ptr e = std::current_exception()) {
    type = "uncaught exception";
    try {
      // Rethrowing gives the catch clauses the exception's type, and so its text.
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      message = fmt::format("uncaught exception: {}", ex.what());
    } catch (...) {
      message = "uncaught exception of an unknown type";
    }
  }
  log_fatal_error(message);
  report_fatal_error(type, message, "std::set_terminate", capture_stack(1));
  std::abort();
}

}  // namespace

std::string fatal_error_text(std::string_view message, const char* file, std::uint32_t line) {
  return fmt::format("{}:{}: {}", file, line, message);
}

void log_fatal_error(std::string_view text) { log_line(fmt::format("panic: {}", text)); }

void install_fatal_error_hook() {
  std::set_terminate(on_terminate);
  install_crash_filter();
}

void fatal_error(std::string_view message, const char* file, std::uint32_t line) {
  const std::string text = fatal_error_text(message, file, line);
  log_fatal_error(text);
  report_fatal_error("fatal error", text, "fatal_error", capture_stack(1));
  std::abort();
}

}  // namespace korvel
