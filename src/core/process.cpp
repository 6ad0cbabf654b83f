/*
 * Checks a command, writes its Windows command line and words the errors of a run that had to be
 * ended. run_and_capture is the way in: it refuses a bad command, then looks for a cancel already
 * made, and only then calls run_checked, which repeats neither check. The quoting relies on the
 * same order, because it has no escape for a double quote.
 */
#include "core/process.h"

#include "core/os.h"
#include "core/text.h"

namespace korvel {

std::optional<std::string> process_argument_problem(std::string_view arg) {
  if (!utf8_valid(arg)) return "not UTF-8";
  for (const char c : arg) {
    // Compared as unsigned: where char is signed, the UTF-8 byte 0xC3 would be -61 and count as a
    // control character.
    const auto b = static_cast<unsigned char>(c);
    if (b == '"') return "holds a double quote";
    if (b < 0x20 || b == 0x7F) return "holds a control character";
  }
  return std::nullopt;
}

std::optional<std::string> process_command_problem(const ProcessCommand& command) {
  if (command.program.empty()) return "no program";
  if (auto p = process_argument_problem(command.program)) return "the program path " + *p;
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    if (auto p = process_argument_problem(command.args[i])) return "argument " + std::to_string(i + 1) + " " + *p;
  }
  return std::nullopt;
}

std::string quote_windows_argument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t") == std::string_view::npos) return std::string(arg);
  // Inside quotes, backslashes are literal except before a quote: the closing quote follows the
  // trailing ones, so those are doubled. Quotes themselves never get here.
  std::size_t trailing = 0;
  while (trailing < arg.size() && arg[arg.size() - 1 - trailing] == '\\') ++trailing;
  std::string quoted = "\"";
  quoted.append(arg);
  quoted.append(trailing, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string windows_command_line(const ProcessCommand& command) {
  // The first word is read up to the next quote with no escapes, so the path is quoted as is.
  std::string line = "\"" + command.program + "\"";
  for (const std::string& arg : command.args) {
    line.push_back(' ');
    line += quote_windows_argument(arg);
  }
  return line;
}

ProcessResult run_and_capture(const ProcessCommand& command, std::chrono::milliseconds limit, const ProcessCancel* cancel) {
  ProcessResult result;
  if (const auto problem = process_command_problem(command)) {
    result.status = ProcessStatus::Refused;
    result.error = *problem;
    return result;
  }
  if (cancel != nullptr && cancel->cancelled()) {
    result.status = ProcessStatus::Cancelled;
    result.error = "cancelled before it started";
    return result;
  }
  return process_detail::run_checked(command, limit, cancel);
}

bool process_detail::out_file_too_long(const ProcessCommand& command) {
  if (!command.out_file) return false;
  // A file whose size cannot be had counts as within its limit, and so does one of exactly the
  // limit.
  const std::optional<std::uint64_t> size = os::file_size(command.out_file->path);
  return size && *size > command.out_file->limit;
}

std::string process_detail::too_long_text(const ProcessCommand& command) {
  // The file is measured again here, as the caller does not say which limit was passed; if both
  // were, the file is named.
  if (out_file_too_long(command)) {
    return "its output file grew past " + std::to_string(command.out_file->limit) + " bytes, so it was ended";
  }
  return "more than " + std::to_string(command.out_limit) + " bytes of output, so it was ended";
}

std::string process_detail::time_limit_text(std::chrono::milliseconds limit, bool ended, std::chrono::milliseconds end_wait) {
  std::string text = "no end within " + std::to_string(limit.count()) + " ms, so it was ended";
  if (!ended) text += ", and it was still running " + std::to_string(end_wait.count()) + " ms later";
  return text;
}

}  // namespace korvel
