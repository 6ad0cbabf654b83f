#include <string_view>

#include "core/command_line.h"
#include "core/os.h"

namespace korvel {

std::vector<std::string> process_args() {
  // The kernel's copy of argv: NUL-terminated arguments one after another.
  const os::FileRead r = os::read_file("/proc/self/cmdline");
  std::vector<std::string> args;
  if (r.status != os::ReadStatus::Ok) return args;
  std::string_view rest = r.bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return args;
}

}  // namespace korvel
