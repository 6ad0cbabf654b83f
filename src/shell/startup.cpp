/*
 * Turns start-up and shutdown facts into log lines and into the few numbers derived from them,
 * without asking the system for anything itself. The line builders format optional values through
 * the debug_text overloads and plain floats through shortest. The build number parsed from text
 * decides the corner radius, and the file time decides the seed. Nothing is kept between calls, so
 * their order does not matter.
 */
#include "shell/startup.h"

#include <fmt/format.h>

#include "core/geometry_text.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/text.h"

namespace korvel {

std::string shortest(float v) { return fmt::format("{}", v); }

std::string debug_text(const std::optional<std::chrono::nanoseconds>& d) {
  if (!d) return "None";
  const std::uint64_t ns = static_cast<std::uint64_t>(d->count());
  // Whole units, then the fraction without trailing zeros, in the largest unit that is not 0.
  auto with_fraction = [](std::uint64_t whole, std::uint64_t frac, int digits, std::string_view unit) {
    std::string out = fmt::format("{}", whole);
    if (frac != 0) {
      // Padding to the unit's full width keeps the fraction's leading zeros: 1050000000 ns is
      // whole 1 and rest 50000000, padded to 050000000 and trimmed to 05, which gives 1.05s.
      std::string f = fmt::format("{:0{}}", frac, digits);
      while (!f.empty() && f.back() == '0') f.pop_back();
      out += "." + f;
    }
    return out + std::string(unit);
  };
  std::string inner;
  if (ns >= 1000000000) {
    inner = with_fraction(ns / 1000000000, ns % 1000000000, 9, "s");
  } else if (ns >= 1000000) {
    inner = with_fraction(ns / 1000000, ns % 1000000, 6, "ms");
  } else if (ns >= 1000) {
    inner = with_fraction(ns / 1000, ns % 1000, 3, "\u00b5s");
  } else {
    inner = fmt::format("{}ns", ns);
  }
  return "Some(" + inner + ")";
}

std::string debug_text(const std::optional<float>& v) {
  if (!v) return "None";
  if (*v != *v) return "Some(NaN)";
  std::string s = shortest(*v);
  // A point, an exponent or the letters of inf show that the text is already complete: 2 becomes
  // 2.0, while 0.5, 1e+20 and inf stay as they are.
  if (s.find_first_of(".ein") == std::string::npos) s += ".0";
  return "Some(" + s + ")";
}

namespace {

// Whether the key holds the first of its two words; the other word or a missing key is the
// second, any other value is named.
bool first_word(std::string_view text, std::string_view key, std::string_view first, std::string_view second) {
  const std::optional<std::string> v = settings_text_get(text, key);
  if (!v) return false;
  if (*v == first) return true;
  if (*v != second) log_bad_setting("settings", key, *v, second);
  return false;
}

}  // namespace

DisplayChoices read_display_choices(std::string_view text) {
  return {first_word(text, "renderer", "cpu", "gpu"), first_word(text, "fullscreen", "snow", "pause"),
          first_word(text, "maximized", "snow", "pause")};
}

std::string start_line(const StartInfo& s) {
  // Width and height are subtracted in 64 bits, so edges far apart cannot overflow a narrower
  // type.
  return fmt::format(
      "start v{} scale={} virtual={} ({}x{}) monitors={} prefer={} fullscreen_snow={} maximized_snow={} "
      "force_cpu={} exit_after={} intensity={}",
      PROGRAM_VERSION, shortest(s.scale), debug_text(s.virtual_rect),
      static_cast<std::int64_t>(s.virtual_rect.r) - s.virtual_rect.l,
      static_cast<std::int64_t>(s.virtual_rect.b) - s.virtual_rect.t, debug_text(s.monitors),
      s.prefer_gpu ? "gpu" : "cpu", s.fullscreen_snow, s.maximized_snow, s.force_cpu, debug_text(s.exit_after),
      debug_text(s.intensity));
}

std::uint32_t parse_build_number(std::string_view text) {
  const auto n = parse_unsigned(trim_ws(text));
  // Unreadable text and a number too large for 32 bits both give 0, which window_corner_radius
  // treats as a build with square corners.
  if (!n || *n > 0xFFFFFFFFu) return 0;
  return static_cast<std::uint32_t>(*n);
}

float window_corner_radius(std::uint32_t build, float scale) {
  if (build < 22000) return 0.0f;
  const float r = 8.0f * scale;
  // At scale 1.5 the radius is 12. The comparison is false for a NaN as well as for a negative
  // product, so both give 0.
  return r > 0.0f ? r : 0.0f;
}

std::string corner_radius_line(std::uint32_t build, float radius) {
  return fmt::format("windows build {}, window corner radius {} px", build, shortest(radius));
}

std::string shutdown_line(std::chrono::steady_clock::time_point began, std::chrono::steady_clock::time_point frame_done,
                          std::span<const WorkerEnd> ends, std::chrono::steady_clock::time_point now) {
  // A clock reading before `began` counts as no time.
  const auto ms = [began](std::chrono::steady_clock::time_point t) {
    // The cast truncates, so 1999 microseconds count as 1 ms.
    return t > began ? std::chrono::duration_cast<std::chrono::milliseconds>(t - began).count() : 0;
  };
  std::string threads;
  for (const WorkerEnd& e : ends) {
    if (!threads.empty()) threads += ", ";
    // A worker without an end time is listed as still running, so the line names what held the
    // shutdown up.
    threads += e.at ? fmt::format("{} {} ms", e.name, ms(*e.at)) : fmt::format("{} still running", e.name);
  }
  return fmt::format("shut down in {} ms: last frame {} ms; threads ended after {}", ms(now), ms(frame_done),
                     threads.empty() ? "none" : threads);
}

std::uint64_t world_seed(std::int64_t filetime) {
  constexpr std::int64_t UNIX_EPOCH_FILETIME = 116444736000000000;
  if (filetime < UNIX_EPOCH_FILETIME) return 0x9e3779b97f4a7c15ull;
  // The epoch itself gives 1 and one tick later gives 101. Adding 1 keeps the seed from being 0 at
  // the epoch, and the unsigned product wraps instead of overflowing.
  return static_cast<std::uint64_t>(filetime - UNIX_EPOCH_FILETIME) * 100u + 1u;
}

}  // namespace korvel
