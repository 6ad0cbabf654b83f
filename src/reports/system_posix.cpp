/*
 * Describes the running kernel, turns the calling thread's return addresses into frames with their
 * module and load base, and writes raw bytes to standard error.
 */
#include "reports/system.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>

namespace korvel {

nlohmann::json os_context() {
  utsname u{};
  if (uname(&u) != 0) return {{"type", "os"}, {"name", "Linux"}};
  return {{"type", "os"}, {"name", u.sysname}, {"version", u.release}, {"kernel_version", u.version}};
}

std::vector<StackFrame> capture_stack(int skip) {
  void* addresses[128];
  const int n = backtrace(addresses, 128);
  std::vector<StackFrame> frames;
  // backtrace puts this function at index 0, so stopping above skip drops it and skip callers:
  // with n = 10 and skip = 2, entries 9 down to 3 stay, oldest first.
  for (int i = n - 1; i > skip; --i) {
    StackFrame f;
    f.address = reinterpret_cast<std::uintptr_t>(addresses[i]);
    Dl_info info{};
    if (dladdr(addresses[i], &info) != 0 && info.dli_fname != nullptr) {
      f.module = info.dli_fname;
      f.module_base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

void write_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace korvel
