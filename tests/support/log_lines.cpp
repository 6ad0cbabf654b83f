#include "support/log_lines.h"

#include <sstream>

#include "core/log.h"
#include "support/scoped_data_dir.h"

namespace korvel::test {

std::vector<std::string> log_texts() {
  std::istringstream in(read_all(data_dir() / "korvel.log"));
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) {
    const std::size_t end = line.find("] ");
    texts.push_back(end == std::string::npos ? line : line.substr(end + 2));
  }
  return texts;
}

}  // namespace korvel::test
