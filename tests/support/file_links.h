// Symbolic links for the tests of code that must never write or delete through one: on Linux the
// system's own; under Wine, whose CreateSymbolicLinkW reports success and makes nothing, a Unix
// link made by the system's ln, which Wine shows to the program as the file it names.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace korvel::test {

// Makes a link at `link` that names `target`, which need not exist.
::testing::AssertionResult make_link(const std::filesystem::path& link, const std::filesystem::path& target);

// Whether a link, dangling or not, has the name (under Wine asked of the system's test -L).
bool is_link(const std::filesystem::path& path);

// Deletes the link itself (under Wine by the system's rm, since Wine deletes what it names).
::testing::AssertionResult remove_link(const std::filesystem::path& path);

}  // namespace korvel::test
