/*
 * Lets the system split the wide command line, then copies each argument out as UTF-8 before the
 * array is freed.
 */
#include <windows.h>
#include <shellapi.h>

#include "core/command_line.h"
#include "core/text.h"

namespace korvel {
namespace {

// Owns the argument array CommandLineToArgvW allocates.
struct ArgvHolder {
  LPWSTR* argv = nullptr;
  explicit ArgvHolder(LPWSTR* a) : argv(a) {}
  ArgvHolder(const ArgvHolder&) = delete;
  ArgvHolder& operator=(const ArgvHolder&) = delete;
  ~ArgvHolder() {
    // One call frees everything, since the strings lie in the same block as the pointers.
    if (argv != nullptr) LocalFree(argv);
  }
};

}  // namespace

std::vector<std::string> process_args() {
  int count = 0;
  const ArgvHolder holder(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> args;
  if (holder.argv == nullptr) return args;
  args.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const wchar_t* a = holder.argv[i];
    // wchar_t is 16 bits on Windows, so the cast leaves the UTF-16 units unchanged.
    args.push_back(narrow(std::u16string_view(reinterpret_cast<const char16_t*>(a), wcslen(a))));
  }
  return args;
}

}  // namespace korvel
