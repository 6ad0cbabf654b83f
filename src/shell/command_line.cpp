/*
 * Turns the argument list into a single CommandLine value. read_command_line tests for the
 * one-shot modes in a fixed order and passes the list to that mode's reader, or to
 * read_run_options when no mode is present. Each reader searches the whole list again through the
 * small lookup helpers, so options may stand in any order. An --exit-after, --intensity or
 * --settings-hold= whose number cannot be read leaves its field empty instead of stopping the
 * start.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geometry.h"
#include "core/number_text.h"
#include "ui/wizard.h"

namespace korvel {
namespace {

using Args = std::span<const std::string>;

// True when an argument equals the option exactly.
bool has_arg(Args args, std::string_view option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

// The value joined to the first argument that begins with the option (the one-shot modes'
// form, "--settings-shot=a.png"); nothing when no argument begins with it.
std::optional<std::string> joined_value(Args args, std::string_view option) {
  for (const std::string& a : args) {
    // An option with nothing after it gives an empty string, not nothing: "--settings-shot=" still
    // selects its mode, with an empty path.
    if (a.starts_with(option)) return a.substr(option.size());
  }
  return std::nullopt;
}

// The argument after the first occurrence of the option, when there is one.
std::optional<std::string_view> value_after(Args args, std::string_view option) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != option) continue;
    // The next argument is taken whatever it looks like, so in "--intensity --cpu" the text
    // "--cpu" is the value and has_arg still finds it too. The view points into the caller's
    // strings and must not outlive them.
    if (i + 1 < args.size()) return args[i + 1];
    return std::nullopt;
  }
  return std::nullopt;
}

// "--snow NAME" or "--snow=NAME", the first one complete; a "--snow" without a following
// argument and an argument that merely begins with "--snow" are passed over.
std::optional<std::string> snow_value(Args args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--snow") {
      if (i + 1 < args.size()) return args[i + 1];
      continue;
    }
    // 7 is the length of "--snow=", so "--snow=" alone gives an empty name.
    if (a.starts_with("--snow=")) return a.substr(7);
  }
  return std::nullopt;
}

RunOptions read_run_options(Args args) {
  RunOptions o;
  o.cpu = has_arg(args, "--cpu");
  o.ignore_away = has_arg(args, "--ignore-away");
  o.no_intro = has_arg(args, "--no-intro");
  if (auto v = value_after(args, "--exit-after")) {
    // Two gates: the text must be a number, then the number must fit a duration. "2.5" gives
    // 2500000000 ns, while "-1" leaves exit_after empty.
    if (auto s = parse_decimal(*v)) o.exit_after = seconds_to_duration(*s);
  }
  if (auto v = value_after(args, "--intensity")) o.intensity = parse_decimal(*v);
  o.snow = snow_value(args);
  o.update = parse_update_args(args);
  return o;
}

std::optional<std::chrono::milliseconds> shot_hold(Args args) {
  const std::optional<std::string> value = joined_value(args, "--settings-hold=");
  if (!value) return std::nullopt;
  const std::optional<float> seconds = parse_decimal(*value);
  if (!seconds) return std::nullopt;
  const double ms = static_cast<double>(*seconds) * 1000.0;
  // NaN fails the comparison just as negatives do, so neither reaches the conversion. "1.5" gives
  // 1500 ms and "-2" gives a hold of 0, which still counts as given.
  return std::chrono::milliseconds(ms > 0.0 ? to_int<std::int64_t>(ms) : 0);
}

SettingsShotMode read_settings_shot(std::string path, Args args) {
  SettingsShotMode m;
  m.path = std::move(path);
  m.all_rows = has_arg(args, "--settings-all");
  m.city = joined_value(args, "--settings-city=");
  m.visible = has_arg(args, "--settings-visible");
  m.tab = joined_value(args, "--settings-tab=");
  m.hold = shot_hold(args);
  m.prompt_path = joined_value(args, "--settings-prompt-shot=");
  return m;
}

WizardShotMode read_wizard_shot(std::string path, Args args) {
  WizardShotMode m;
  m.path = std::move(path);
  m.step = parse_wizard_step(joined_value(args, "--wizard-step=").value_or(""));
  // Without the option the field stays empty; any value other than exactly "off", such as "Off",
  // sets it to false.
  if (const auto location = joined_value(args, "--wizard-location=")) m.location_off = *location == "off";
  return m;
}

}  // namespace

std::optional<std::chrono::nanoseconds> seconds_to_duration(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0f) return std::nullopt;
  const double ns = static_cast<double>(seconds) * 1e9;
  // The limit lies just below the largest 64-bit count, about 9.223e18, so the cast below cannot
  // overflow. It allows roughly 291 years.
  if (ns >= 9.2e18) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

std::optional<ShowRequest> parse_show(std::string_view value) {
  if (value == "intro") return ShowRequest{true, 1};
  constexpr std::string_view WIZARD = "wizard";
  if (!value.starts_with(WIZARD)) return std::nullopt;
  std::string_view rest = value.substr(WIZARD.size());
  while (rest.starts_with(':')) rest.remove_prefix(1);
  // "wizard:3", "wizard::3" and "wizard3" all leave "3" here.
  const std::optional<std::uint64_t> n = parse_unsigned(rest);
  if (!n) return ShowRequest{false, 1};
  // Clamped before narrowing: 4294967296 would otherwise wrap round to step 0, and becomes
  // 4294967295 instead.
  return ShowRequest{false, static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, std::numeric_limits<std::uint32_t>::max()))};
}

CommandLine read_command_line(Args args) {
  if (has_arg(args, "--test-report")) return TestReportMode{};
  if (auto path = joined_value(args, "--settings-shot=")) return read_settings_shot(std::move(*path), args);
  if (auto path = joined_value(args, "--wizard-shot=")) return read_wizard_shot(std::move(*path), args);
  if (auto value = joined_value(args, "--show=")) {
    ShowMode m;
    // Parsed before the next line moves the text away.
    m.request = parse_show(*value);
    m.value = std::move(*value);
    m.mute = has_arg(args, "--mute");
    return m;
  }
  if (auto name = joined_value(args, "--wallpaper=")) return WallpaperMode{std::move(*name)};
  return read_run_options(args);
}

}  // namespace korvel
