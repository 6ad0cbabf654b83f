/*
 * Finds helpers beside the running program through /proc/self/exe, so the working directory
 * doesn't matter.
 */
#include <filesystem>

#include "support/helper_exe.h"

namespace korvel::test {

std::string test_exe_dir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

std::string helper_exe(std::string_view name) { return test_exe_dir() + "/" + std::string(name); }

}  // namespace korvel::test
