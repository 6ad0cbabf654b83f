/*
 * Records an exception that nothing handled, then lets Windows deal with the crash. Once
 * install_crash_filter has registered the callback for the whole process, a fault leads to
 * on_unhandled_exception, which names the code, builds one line of text, logs it and passes it on
 * with the stack. The log line is written before the report is attempted.
 */
#include <windows.h>

#include <fmt/format.h>

#include "reports/reports.h"
#include "reports/system_win.h"
#include "shell/fatal.h"

namespace korvel {
namespace {

std::string_view exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_PRIV_INSTRUCTION: return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
    case STATUS_HEAP_CORRUPTION: return "STATUS_HEAP_CORRUPTION";
    // The number is not lost for other codes, since the caller prints it in hexadecimal beside the
    // name.
    default: return "unhandled exception";
  }
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  const std::string_view name = exception_name(record.ExceptionCode);
  std::string text = fmt::format("{} (0x{:08x}) at 0x{:x}", name, static_cast<std::uint32_t>(record.ExceptionCode),
                                 reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
  // For an access violation the system supplies the kind of access and then the address touched,
  // which is not the instruction address already in the text. The count is checked before either
  // is read.
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    text += fmt::format(", {} of 0x{:x}", record.ExceptionInformation[0] == 1 ? "write" : "read", record.ExceptionInformation[1]);
  }
  log_fatal_error(text);
  // The stack is built from the context saved at the fault.
  report_fatal_error(name, text, "UnhandledExceptionFilter", stack_from_context(*info->ContextRecord));
  // The crash then takes the system's usual course.
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_crash_filter() { SetUnhandledExceptionFilter(on_unhandled_exception); }

}  // namespace korvel
