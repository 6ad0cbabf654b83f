/*
 * Turns the program's argument list into a RunOptions value and supplies strict number readers.
 * Flags count by mere presence, while valued options take the argument that follows, which goes
 * through the decimal reader and, for a time, on to a checked nanosecond conversion. Unusable text
 * gives none instead of an error. No state is kept between calls.
 */
#include "win/run_options.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace korvel {
namespace {

// The argument after the first occurrence of the option, when there is one.
std::optional<std::string_view> value_after(std::span<const std::string> args, std::string_view option) {
  // Only the first occurrence counts, so a later repeat cannot supply a missing value. The view
  // returned points into args and must not outlive it.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != option) continue;
    if (i + 1 < args.size()) return args[i + 1];
    return std::nullopt;
  }
  return std::nullopt;
}

// Only a is folded to lower case, so b must already be lower case.
bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

bool has_arg(std::span<const std::string> args, std::string_view option) {
  for (const std::string& a : args) {
    if (a == option) return true;
  }
  return false;
}

std::optional<float> parse_decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The sign is already stripped, so a second one is refused here; otherwise from_chars would
  // accept the minus in "+-5".
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  if (equals_nocase(text, "inf") || equals_nocase(text, "infinity")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (equals_nocase(text, "nan")) return std::numeric_limits<float>::quiet_NaN();
  // from_chars would take these words in any case and hex never; the checks above and this
  // one keep it to plain decimals.
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    if (!ok) return std::nullopt;
  }
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The character check lets "1.2.3" through; from_chars stops at the second point, and this
  // refuses the leftover.
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large is infinite and too small is zero, as a float reading rounds them.
    const bool tiny = text.find_first_of("eE") != std::string_view::npos &&
                      text.find('-', text.find_first_of("eE")) != std::string_view::npos;
    // "1e-60" becomes 0 and "1e60" infinity; from_chars leaves value untouched when out of range.
    value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::chrono::nanoseconds> seconds_to_duration(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0f) return std::nullopt;
  const double ns = static_cast<double>(seconds) * 1e9;
  // Stays just under the signed 64-bit limit of about 9.22e18, since casting a larger double is
  // undefined.
  if (ns >= 9.2e18) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

RunOptions parse_run_options(std::span<const std::string> args) {
  RunOptions o;
  o.cpu = has_arg(args, "--cpu");
  o.ignore_away = has_arg(args, "--ignore-away");
  o.no_intro = has_arg(args, "--no-intro");
  if (auto v = value_after(args, "--exit-after")) {
    if (auto s = parse_decimal(*v)) o.exit_after = seconds_to_duration(*s);
  }
  // Infinity and NaN pass through here, unlike for --exit-after.
  if (auto v = value_after(args, "--intensity")) o.intensity = parse_decimal(*v);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The first usable spelling wins; a trailing --snow without a value is ignored.
    if (a == "--snow") {
      if (i + 1 < args.size()) {
        o.snow = args[i + 1];
        break;
      }
      continue;
    }
    if (a.starts_with("--snow=")) {
      o.snow = a.substr(7);
      break;
    }
  }
  return o;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps: after 1844674407370955161 a digit 5 still
    // fits, and 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace korvel
