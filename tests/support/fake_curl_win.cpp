#include "support/fake_curl_win.h"

#include <windows.h>

#include <sstream>

#include "core/os.h"
#include "core/text.h"
#include "support/scoped_data_dir.h"

namespace korvel::test {

FakeCurl::FakeCurl() {
  // The process id keeps test programs running at the same time apart, the object's address keeps
  // instances within one program apart.
  dir_ = os::temp_dir() / ("korvel-fake-curl-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  std::filesystem::create_directories(dir_);
  os::set_env_var("KORVEL_FAKE_CURL_DIR", path_text(dir_));
}

FakeCurl::~FakeCurl() {
  os::set_env_var("KORVEL_FAKE_CURL_DIR", "");
  std::error_code ec;
  // With an error code, a file that can't be deleted doesn't make the destructor throw.
  std::filesystem::remove_all(dir_, ec);
}

void FakeCurl::answer(std::string_view name, const std::string& body, int status, int delay_ms) {
  const std::string base(name);
  write_all(dir_ / (base + ".body"), body);
  write_all(dir_ / (base + ".status"), std::to_string(status));
  write_all(dir_ / (base + ".delay_ms"), std::to_string(delay_ms));
}

void FakeCurl::answer_endless(std::string_view name, const std::string& body, std::uint64_t bytes) {
  answer(name, body);
  write_all(dir_ / (std::string(name) + ".endless"), std::to_string(bytes));
}

void FakeCurl::hang(std::string_view name) {
  answer(name, "{}");
  write_all(dir_ / (std::string(name) + ".hang"), "");
}

std::vector<std::vector<std::string>> FakeCurl::calls() const {
  std::vector<std::vector<std::string>> calls;
  std::istringstream in(read_all(dir_ / "calls.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> args;
    std::size_t start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', start);
      // Empty arguments are kept: "a", tab, tab, "b" gives "a", "" and "b".
      args.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    calls.push_back(std::move(args));
  }
  return calls;
}

}  // namespace korvel::test
