/*
 * Answers the path and process questions of the self-update from /proc and POSIX calls, folding
 * paths by lower-casing alone.
 */
#include <unistd.h>

#include <cctype>
#include <system_error>

#include "core/os.h"
#include "update/update_paths.h"

namespace korvel {

std::optional<std::filesystem::path> own_exe_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(getpid()); }

std::filesystem::path user_temp_dir() { return os::temp_dir(); }

std::string folded_path_text(const std::filesystem::path& path) {
  std::string text = path_text(path);
  // tolower is defined only for unsigned char values and EOF, and a plain char holding a UTF-8
  // byte may be negative.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace korvel
