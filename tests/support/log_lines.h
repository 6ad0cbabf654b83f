// The texts of the lines in the test's korvel.log, without their time stamps.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::test {

std::vector<std::string> log_texts();

// Those texts, a line each, for the message of a failed check.
std::string log_all();

// Whether a line of the test's korvel.log is exactly the text.
bool has_log_line(std::string_view text);

// The first line of the test's korvel.log that begins with the prefix; empty when there is none.
std::string logged_line(std::string_view prefix);

// Whether a line of the test's korvel.log begins with the prefix.
bool logged(std::string_view prefix);

struct LogLine {
  long long time;    // the Unix seconds in the brackets, -1 for a line without them
  std::string text;  // the message
};

// The lines of a log file (another process's, say) with their time stamps.
std::vector<LogLine> read_log(const std::filesystem::path& path);

std::size_t count_starting(const std::vector<LogLine>& lines, std::string_view prefix);

}  // namespace korvel::test
