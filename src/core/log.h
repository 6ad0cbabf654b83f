// The program log korvel.log and the per-user data folder it lives in. Both are called from
// every thread and never report a failure: a lost log line is not worth stopping for.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/locked.h"

namespace korvel {

// Bytes appended to the log since its size was last checked. It starts at the largest value
// so the first line of every run checks the size; concurrent lines may lose counts, which
// only moves the next check later.
extern std::atomic<std::uint64_t> LOG_BYTES_SINCE_CHECK;

// A log larger than this is rotated at a check; a log of exactly this size stays.
constexpr std::uint64_t LOG_ROTATE_BYTES = 4194304;
// The size is checked at the first line after more than this many bytes were written.
constexpr std::uint64_t LOG_CHECK_EVERY = 65535;

// The data folder as the first data_dir() of the run made it ready (an older folder carried
// over, the folder created); empty before. A LOCALAPPDATA that names another base folder (the
// tests point it at their own) makes that folder's first use.
extern Locked<std::filesystem::path> DATA_DIR;

// The data folder: Korvel in LOCALAPPDATA (the temporary folder when that is unset or not
// Unicode). Its first use moves an older Tamberok folder into its place and creates it; later
// calls only create it again when it was removed while the program runs. Always returns the
// path, also when the folder could not be created.
std::filesystem::path data_dir();

// Whole seconds since 1970 of a system time in hundred-nanosecond units since 1601; a time
// before 1970 gives 0.
std::uint64_t unix_seconds_from_filetime(std::int64_t filetime);

// "[seconds] text" without the line feed.
std::string log_line_text(std::uint64_t unix_seconds, std::string_view text);

// Appends "[seconds] text\n" to korvel.log, rotating it to korvel.log.old first when a size
// check finds it over the bound. Every failure is ignored.
void log_line(std::string_view text);

}  // namespace korvel
