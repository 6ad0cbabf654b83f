// The helper programs of tests/helpers, built beside the test exes.
#pragma once

#include <string>
#include <string_view>

namespace korvel::test {

// The folder of the running test exe, UTF-8.
std::string test_exe_dir();

// The full path of tests/helpers/<name> as built for this platform (with ".exe" on Windows).
std::string helper_exe(std::string_view name);

}  // namespace korvel::test
