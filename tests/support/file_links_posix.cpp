/*
 * Makes, tests and deletes symbolic links through std::filesystem, with failures turned into
 * assertion results instead of exceptions.
 */
#include <system_error>

#include "support/file_links.h"

namespace korvel::test {

::testing::AssertionResult make_link(const std::filesystem::path& link, const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  if (ec) return ::testing::AssertionFailure() << "no link at " << link << ": " << ec.message();
  return ::testing::AssertionSuccess();
}

bool is_link(const std::filesystem::path& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling one counts; a missing path gives false.
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

::testing::AssertionResult remove_link(const std::filesystem::path& path) {
  std::error_code ec;
  // Removes the link and leaves its target. A path that doesn't exist is no error.
  std::filesystem::remove(path, ec);
  if (ec) return ::testing::AssertionFailure() << "link " << path << " not removed: " << ec.message();
  return ::testing::AssertionSuccess();
}

}  // namespace korvel::test
