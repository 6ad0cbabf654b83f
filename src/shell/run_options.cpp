/*
 * Turns the argument list into RunOptions. Flags are looked up by exact match, valued options take
 * the argument that follows them, and a value that does not parse leaves its option empty. The
 * views returned by the lookups point into the caller's strings, so the arguments must outlive
 * them.
 */
#include "shell/run_options.h"

#include <cmath>

#include "core/number_text.h"

namespace korvel {
namespace {

// The argument after the first occurrence of the option, when there is one.
std::optional<std::string_view> value_after(std::span<const std::string> args, std::string_view option) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != option) continue;
    // The first occurrence decides: as the last argument it has no value, and the next argument is
    // taken even if it looks like an option.
    if (i + 1 < args.size()) return args[i + 1];
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool has_arg(std::span<const std::string> args, std::string_view option) {
  for (const std::string& a : args) {
    if (a == option) return true;
  }
  return false;
}

std::optional<std::string_view> joined_value(std::span<const std::string> args, std::string_view option) {
  for (const std::string& a : args) {
    if (a.starts_with(option)) return std::string_view(a).substr(option.size());
  }
  return std::nullopt;
}

std::optional<std::chrono::nanoseconds> seconds_to_duration(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0f) return std::nullopt;
  const double ns = static_cast<double>(seconds) * 1e9;
  // A signed 64-bit count ends near 9.223e18, and casting a larger double would be undefined; 1.5
  // s passes as 1500000000 ns.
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
  if (auto v = value_after(args, "--intensity")) o.intensity = parse_decimal(*v);
  // Both spellings share one loop so that the earlier one wins: "--snow=a --snow b" gives "a". An
  // empty joined value still sets the option.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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

}  // namespace korvel
