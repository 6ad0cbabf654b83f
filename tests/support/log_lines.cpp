/*
 * Reads log files back and splits each line at the first "] " into stamp and message. Both readers
 * load the whole file on each call, so a check sees what has been written up to then. The query
 * functions work on the bare texts of the test's own log, while read_log and count_starting serve
 * a file given by path.
 */
#include "support/log_lines.h"

#include <algorithm>
#include <sstream>

#include "core/log.h"
#include "support/scoped_data_dir.h"

namespace korvel::test {

std::vector<std::string> log_texts() {
  std::istringstream in(read_all(data_dir() / "korvel.log"));
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) {
    const std::size_t end = line.find("] ");
    // For "[1700000000] started" the bracket is found at 11 and the text begins at 13. A line
    // without "] " is kept whole.
    texts.push_back(end == std::string::npos ? line : line.substr(end + 2));
  }
  return texts;
}

std::string log_all() {
  std::string all;
  for (const std::string& line : log_texts()) all += line + "\n";
  return all;
}

std::vector<LogLine> read_log(const std::filesystem::path& path) {
  std::vector<LogLine> lines;
  std::istringstream in(read_all(path));
  std::string line;
  while (std::getline(in, line)) {
    const auto close = line.find("] ");
    // Stricter than log_texts: the line must also begin with a bracket. Other lines, empty ones
    // included, stay in the list with time -1, so no line is lost.
    if (line.empty() || line[0] != '[' || close == std::string::npos) {
      lines.push_back({-1, line});
      continue;
    }
    lines.push_back({std::stoll(line.substr(1, close - 1)), line.substr(close + 2)});
  }
  return lines;
}

std::size_t count_starting(const std::vector<LogLine>& lines, std::string_view prefix) {
  std::size_t n = 0;
  for (const LogLine& l : lines) n += l.text.starts_with(prefix) ? 1 : 0;
  return n;
}

bool has_log_line(std::string_view text) {
  const std::vector<std::string> lines = log_texts();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::string logged_line(std::string_view prefix) {
  for (const std::string& line : log_texts()) {
    if (line.starts_with(prefix)) return line;
  }
  return {};
}

bool logged(std::string_view prefix) {
  const std::vector<std::string> lines = log_texts();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

}  // namespace korvel::test
