/*
 * Converts text between UTF-8, UTF-16, base64, paths and dates. Validation, trimming and widening
 * all step through decode_one by the length it reports, so they agree on what is malformed:
 * validation and trimming stop there, while widening puts in U+FFFD and carries on. The way back
 * from UTF-16 goes through append_utf8. No state is kept between calls, and only today_iso_date
 * reads something beyond its arguments, the system clock.
 */
#include "core/text.h"

#include <fmt/format.h>

#include "core/os.h"

namespace korvel {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

struct Decoded {
  char32_t cp;      // the code point, REPLACEMENT for a malformed sequence
  std::size_t len;  // bytes consumed, at least 1
  bool ok;          // false for a malformed sequence
};

// The caller must pass an i below s.size(), since the lead byte is read unchecked. A failure also
// reports a length of at least 1, so a loop that adds len moves forward.
Decoded decode_one(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length, so an overlong form is caught after decoding:
  // C0 80 decodes to 0, which is below 0x80.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {REPLACEMENT, 1, false};
  }
  if (i + need >= s.size()) return {REPLACEMENT, 1, false};  // cut short
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // The offending byte is not consumed, so it is decoded afresh as a possible lead: E2 82 41
    // gives one malformed result of length 2, then "A".
    if ((b & 0xC0) != 0x80) return {REPLACEMENT, k, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {REPLACEMENT, need + 1, false};
  return {cp, need + 1, true};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool utf8_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_one(text, i);
    if (!d.ok) return false;
    i += d.len;
  }
  return true;
}

std::string_view trim_ws(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_one(text, begin);
    if (!d.ok || !is_white_space(d.cp)) break;
    begin += d.len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    const Decoded d = decode_one(text, start);
    // The step back may land among stray continuation bytes, so the decoded length must reach
    // exactly to end; otherwise the tail is kept.
    if (!d.ok || start + d.len != end || !is_white_space(d.cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::u16string wide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_one(text, i);
    i += d.len;
    if (d.cp >= 0x10000) {
      // U+1F600 leaves v = 0xF600: the top ten bits, 0x3D, give D83D and the low ten, 0x200, give
      // DE00.
      const char32_t v = d.cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(d.cp);
    }
  }
  out += u'\0';
  return out;
}

std::string narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, REPLACEMENT);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::string_view s = trim_ws(text);
  while (!s.empty() && s.back() == '=') s.remove_suffix(1);
  std::vector<std::uint8_t> out;
  out.reserve(s.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;  // undelivered bits in acc
  for (char c : s) {
    const int v = base64_value(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    // Four characters carry three bytes: bits runs 0, 6, 4, 2, 0, and the second, third and fourth
    // character each deliver one. "TWFu" gives 4D 61 6E. Bits left at the end are dropped, so a
    // lone character yields an empty vector, not nullopt.
    if (bits >= 2) {
      out.push_back(static_cast<std::uint8_t>((acc >> (bits - 2)) & 0xFF));
      bits -= 2;
    } else {
      bits += 6;
    }
    acc &= (1u << bits) - 1;  // keep only the undelivered bits
  }
  return out;
}

std::string iso_date_from_filetime(std::int64_t filetime) {
  constexpr std::int64_t DAY = 864000000000;
  const std::int64_t days = filetime < os::FILETIME_UNIX_EPOCH ? 0 : (filetime - os::FILETIME_UNIX_EPOCH) / DAY;
  // Civil date from a day count, by 400-year eras of 146097 days starting on 0000-03-01.
  const std::int64_t z = days + 719468;
  // Years are counted from March here, which puts the leap day last. Day 0 has z 719468 and gives
  // era 4, doe 135080, yoe 369, doy 306 and mp 10, hence d 1, m 1 and y 369 + 1600 + 1 = 1970.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

std::string today_iso_date() { return iso_date_from_filetime(os::system_time_filetime()); }

std::string fill_placeholder(std::string_view text, std::string_view name, std::string_view value) {
  // The doubled braces are fmt escapes, so the name "n" gives the mark "{n}". The mark is never
  // empty, so each hit moves at forward and the loop ends.
  const std::string mark = fmt::format("{{{}}}", name);
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t hit = text.find(mark, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out.append(value);
    at = hit + mark.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string path_text(const std::filesystem::path& path) {
  const auto& native = path.native();
  if constexpr (sizeof(native[0]) == sizeof(char16_t)) {
    return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
  } else {
    return std::string(native.begin(), native.end());
  }
}

std::filesystem::path text_path(std::string_view text) {
  // A path built from char8_t text is read as UTF-8, whereas plain char would be taken in the
  // platform's narrow encoding on Windows.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace korvel
