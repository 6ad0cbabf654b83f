// Small text conversions shared by every subsystem: UTF-8 checks and trimming, UTF-8 to
// UTF-16 for Windows calls, base64 decoding and today's date.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool utf8_valid(std::string_view text);

// Removes Unicode White_Space (space, tab, line breaks, no-break space, the other spaces)
// from both ends. Malformed bytes are never white space.
std::string_view trim_ws(std::string_view text);

// UTF-8 to UTF-16 followed by one 0 unit, which counts in the size. Characters above U+FFFF
// become surrogate pairs; malformed bytes become U+FFFD, so the conversion cannot fail.
std::u16string wide(std::string_view text);

// UTF-16 (without a terminating 0) to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::u16string_view text);

// A path as UTF-8 text; on Windows an unpaired surrogate becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

// UTF-8 text as a path.
std::filesystem::path text_path(std::string_view text);

// Standard-alphabet base64 with trailing "=" dropped and padding not checked; nothing when a
// character outside the alphabet stands anywhere but in the trimmed ends.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The date of a system time (hundred-nanosecond units since 1601-01-01 UTC) as YYYY-MM-DD;
// a time before 1970 gives 1970-01-01.
std::string iso_date_from_filetime(std::int64_t filetime);

// Today's date in UTC from the system clock.
std::string today_iso_date();

// Replaces every "{name}" of the text in one pass, so a value holding a placeholder stays as it is.
std::string fill_placeholder(std::string_view text, std::string_view name, std::string_view value);

}  // namespace korvel
