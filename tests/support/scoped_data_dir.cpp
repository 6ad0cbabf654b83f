/*
 * Gives a test its own LOCALAPPDATA for the lifetime of one object, and reads and writes whole
 * files as raw bytes. The variable belongs to the process, so nested objects must end in reverse
 * order.
 */
#include "support/scoped_data_dir.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/os.h"
#include "core/text.h"

namespace korvel::test {

namespace {
std::atomic<int> COUNTER{0};
}

ScopedDataDir::ScopedDataDir() : previous_(os::env_var("LOCALAPPDATA")) {
  const auto stamp = os::system_time_filetime();
  // The counter keeps two folders of one process apart even when their time stamps are equal.
  base_ = os::temp_dir() / fmt::format("korvel-test-{}-{}", stamp, COUNTER.fetch_add(1));
  std::filesystem::create_directories(base_);
  os::set_env_var("LOCALAPPDATA", path_text(base_));
}

ScopedDataDir::~ScopedDataDir() {
  os::set_env_var("LOCALAPPDATA", previous_.value_or(""));
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(base_, ec);
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_all(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace korvel::test
