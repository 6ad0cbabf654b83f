/*
 * Ends the program after writing one "panic:" log line, for errors the code reports itself and,
 * once the hook is installed, for whatever reaches std::terminate. Both ways log first and then
 * abort, so no destructors run.
 */
#include "win/fatal.h"

#include <cstdlib>
#include <exception>

#include <fmt/format.h>

#include "core/log.h"

namespace korvel {
namespace {

[[noreturn]] void on_terminate() {
  std::string message = "terminate called";
  // Empty when terminate was called with no exception being handled, as for a joinable std::thread
  // being destroyed; the plain message then stays.
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      message = fmt::format("uncaught exception: {}", ex.what());
    } catch (...) {
      message = "uncaught exception of an unknown type";
    }
  }
  log_fatal_error(message);
  std::abort();
}

}  // namespace

std::string fatal_error_text(std::string_view message, const std::source_location& where) {
  return fmt::format("{}:{}: {}", where.file_name(), where.line(), message);
}

void log_fatal_error(std::string_view text) { log_line(fmt::format("panic: {}", text)); }

void install_fatal_error_hook() { std::set_terminate(on_terminate); }

void fatal_error(std::string_view message, const std::source_location& where) {
  log_fatal_error(fatal_error_text(message, where));
  std::abort();
}

}  // namespace korvel
