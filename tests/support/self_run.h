// Runs the test exe itself again with a test filter, for tests whose subject ends the process
// (a fatal error): the child inherits the environment, the parent waits for its end.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace korvel::test {

// The child's exit status (on POSIX a killing signal gives 128 + its number), or nothing when
// it did not end within the bound (it is then killed).
std::optional<int> run_this_test_exe(const std::string& gtest_filter, std::chrono::milliseconds bound);

}  // namespace korvel::test
