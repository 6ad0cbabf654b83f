#include "core/log.h"

#include <fmt/format.h>

#include <limits>

#include "core/os.h"

namespace korvel {

std::atomic<std::uint64_t> LOG_BYTES_SINCE_CHECK{std::numeric_limits<std::uint64_t>::max()};

Locked<std::filesystem::path> DATA_DIR;

std::filesystem::path data_dir() {
  const auto local = os::env_var("LOCALAPPDATA");
  const std::filesystem::path base = local ? std::filesystem::path(std::u8string(local->begin(), local->end())) : os::temp_dir();
  const std::filesystem::path dir = base / "Korvel";
  if (DATA_DIR.with([&dir](const std::filesystem::path& known) { return known == dir; })) {
    // Removed while the program runs: made again, and empty, since the older folder was
    // carried over at the first use.
    if (!os::exists(dir)) os::create_dirs(dir);
    return dir;
  }
  const std::filesystem::path earlier = base / "Tamberok";
  // An older installation kept its files in a folder under the old product name. Only a
  // folder is carried over: a file of that name in its place would leave nowhere to write.
  // Two threads at the first use may both get here: the second finds the folder moved.
  if (!os::exists(dir) && os::is_folder(earlier)) os::rename_path(earlier, dir);
  os::create_dirs(dir);
  DATA_DIR.replace(dir);
  return dir;
}

std::uint64_t unix_seconds_from_filetime(std::int64_t filetime) {
  if (filetime < os::FILETIME_UNIX_EPOCH) return 0;
  return static_cast<std::uint64_t>((filetime - os::FILETIME_UNIX_EPOCH) / 10000000);
}

std::string log_line_text(std::uint64_t unix_seconds, std::string_view text) {
  return fmt::format("[{}] {}", unix_seconds, text);
}

void log_line(std::string_view text) {
  const std::uint64_t seconds = unix_seconds_from_filetime(os::system_time_filetime());
  const std::filesystem::path log = data_dir() / "korvel.log";
  std::string line = log_line_text(seconds, text);

  if (LOG_BYTES_SINCE_CHECK.load(std::memory_order_relaxed) > LOG_CHECK_EVERY) {
    const auto size = os::file_size(log);
    if (size && *size > LOG_ROTATE_BYTES) {
      std::filesystem::path old = log;
      old.replace_extension("log.old");
      // When the old log cannot be replaced, emptying the live one still keeps the size bounded.
      if (os::rename_replace(log, old) != 0) os::truncate_file(log);
    }
    LOG_BYTES_SINCE_CHECK.store(0, std::memory_order_relaxed);
  }

  const std::size_t counted = line.size() + 1;
  line += '\n';
  if (!os::append_file(log, line)) return;
  const std::uint64_t before = LOG_BYTES_SINCE_CHECK.load(std::memory_order_relaxed);
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  LOG_BYTES_SINCE_CHECK.store(before > max - counted ? max : before + counted, std::memory_order_relaxed);
}

}  // namespace korvel
