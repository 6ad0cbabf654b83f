#include "shell/wallpaper.h"

#include <fmt/format.h>

#include <limits>

#include "core/log.h"
#include "core/number_text.h"
#include "core/os.h"
#include "core/settings.h"
#include "core/text.h"

// The pictures' first and one-past-last bytes, from wallpaper_jpegs.cpp.
extern "C" const std::uint8_t korvel_wallpaper_0[], korvel_wallpaper_0_end[], korvel_wallpaper_1[],
    korvel_wallpaper_1_end[], korvel_wallpaper_2[], korvel_wallpaper_2_end[], korvel_wallpaper_3[],
    korvel_wallpaper_3_end[], korvel_wallpaper_4[], korvel_wallpaper_4_end[], korvel_wallpaper_5[],
    korvel_wallpaper_5_end[], korvel_wallpaper_6[], korvel_wallpaper_6_end[];

namespace korvel {

std::mutex WALLPAPER_LOCK;

namespace {

constexpr std::string_view MINE_PREFIX = "mine.";
constexpr std::string_view MINE_NAME = "mine";  // the user's own wallpaper in the log

using Outcome = std::variant<std::uint32_t, std::string>;

std::optional<std::int32_t> parse_int32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  } else if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+') return std::nullopt;
  const std::optional<std::uint64_t> magnitude = parse_unsigned(text);
  if (!magnitude) return std::nullopt;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (*magnitude > limit) return std::nullopt;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude))
                  : static_cast<std::int32_t>(*magnitude);
}

// "mine." followed by decimal digits (a "+" allowed) that fit in 32 unsigned bits.
bool is_numbered_key(std::string_view key) {
  const std::string_view number = key.substr(MINE_PREFIX.size());
  const std::optional<std::uint64_t> n = parse_unsigned(number);
  return n && *n <= std::numeric_limits<std::uint32_t>::max();
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The folder's own prefix: its path in lower case with one separator at the end, so that
// the program's own pictures on a monitor are not remembered as the user's.
std::string own_prefix(const std::filesystem::path& folder) {
  std::string text = path_text(folder);
  const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
  while (!text.empty() && text.back() == sep) text.pop_back();
  return ascii_lower(text) + sep;
}

const MonitorWallpaper* remembered(const SavedWallpaper& saved, std::string_view monitor) {
  for (const MonitorWallpaper& m : saved.monitors) {
    if (m.monitor == monitor) return &m;
  }
  return nullptr;
}

bool is_attached(const std::vector<std::string>& monitors, std::string_view monitor) {
  return std::find(monitors.begin(), monitors.end(), monitor) != monitors.end();
}

// Replaces the mine. lines under the settings locks; false when settings.txt was not written.
bool store_saved(const SavedWallpaper& saved) {
  return settings_edit([&](const std::string& text) { return settings_text_mine(text, saved); });
}

// The picture's file, written again unless it holds exactly the built-in bytes.
std::optional<std::string> stage_photo(const WallpaperFiles& files, std::size_t index, const std::filesystem::path& file) {
  const std::span<const std::uint8_t> jpeg = index < files.jpegs.size() ? files.jpegs[index] : std::span<const std::uint8_t>();
  const std::string_view bytes(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  const os::FileRead current = os::read_file(file);
  if (current.status == os::ReadStatus::Ok && current.bytes == bytes) return std::nullopt;
  if (!os::create_dirs(files.folder) || !os::write_file(file, bytes)) {
    return fmt::format("write {}: {}", path_text(file), os::error_text(os::last_error()));
  }
  return std::nullopt;
}

// Sets every monitor, counting the successes; the last failure is the result when any failed.
struct SetCount {
  std::uint32_t count = 0;
  std::optional<std::string> error;
  void add(const std::string& monitor, const std::optional<std::string>& failure) {
    if (failure) {
      error = fmt::format("{}: {}", monitor, *failure);
    } else {
      ++count;
    }
  }
  Outcome outcome() const { return error ? Outcome(*error) : Outcome(count); }
};

Outcome apply_photo(WallpaperApi& api, std::size_t index, const WallpaperFiles& files,
                    const std::vector<std::string>& monitors, SavedWallpaper saved) {
  const std::filesystem::path file = files.folder / (std::string(WALLPAPERS[index].name) + ".jpg");
  if (auto error = stage_photo(files, index, file)) return *error;
  const std::string prefix = own_prefix(files.folder);
  for (const std::string& m : monitors) {
    if (remembered(saved, m)) continue;
    const WallpaperApi::Result<std::string> current = api.get_wallpaper(m);
    // A wallpaper that cannot be read counts as none.
    const std::string path = current.index() == 0 ? std::get<0>(current) : std::string();
    if (ascii_lower(path).starts_with(prefix)) continue;
    saved.monitors.push_back({m, path});
  }
  if (!saved.position) {
    const WallpaperApi::Result<std::int32_t> position = api.get_position();
    if (position.index() == 0) saved.position = std::get<0>(position);
  }
  // The user's own wallpaper is covered only once its memory is on disk.
  if (!store_saved(saved)) return std::string("settings.txt not written");
  api.set_position(WALLPAPER_POSITION_FILL);
  SetCount set;
  const std::string file_text = path_text(file);
  for (const std::string& m : monitors) set.add(m, api.set_wallpaper(m, file_text));
  return set.outcome();
}

// A name as the log shows it: a control character (a line break would start a line of its own)
// becomes "?".
std::string log_name(std::string_view name) {
  std::string out(name.empty() ? MINE_NAME : name);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

Outcome restore_own(WallpaperApi& api, const std::vector<std::string>& monitors, const SavedWallpaper& saved) {
  if (saved.position) api.set_position(*saved.position);
  SetCount set;
  // A monitor that is not attached now, or whose wallpaper could not be set, keeps its memory
  // for a later restore; the rest is forgotten.
  SavedWallpaper kept;
  for (const MonitorWallpaper& pair : saved.monitors) {
    if (!is_attached(monitors, pair.monitor)) {
      kept.monitors.push_back(pair);
      continue;
    }
    const std::optional<std::string> failure = api.set_wallpaper(pair.monitor, pair.path);
    set.add(pair.monitor, failure);
    if (failure) kept.monitors.push_back(pair);
  }
  if (!kept.monitors.empty()) kept.position = saved.position;
  store_saved(kept);
  return set.outcome();
}

}  // namespace

std::span<const std::uint8_t> wallpaper_jpeg(std::size_t index) {
  static const std::span<const std::uint8_t> photos[] = {
      {korvel_wallpaper_0, korvel_wallpaper_0_end}, {korvel_wallpaper_1, korvel_wallpaper_1_end},
      {korvel_wallpaper_2, korvel_wallpaper_2_end}, {korvel_wallpaper_3, korvel_wallpaper_3_end},
      {korvel_wallpaper_4, korvel_wallpaper_4_end}, {korvel_wallpaper_5, korvel_wallpaper_5_end},
      {korvel_wallpaper_6, korvel_wallpaper_6_end},
  };
  static_assert(std::size(photos) == WALLPAPERS.size());
  return index < std::size(photos) ? photos[index] : std::span<const std::uint8_t>();
}

SavedWallpaper parse_saved_wallpaper(std::string_view settings_text) {
  SavedWallpaper saved;
  SettingsLines lines(settings_text);
  while (const auto line = lines.next()) {
    const auto key = line->key();
    if (!key || !key->starts_with(MINE_PREFIX)) continue;
    const std::string_view value = line->value();
    if (*key == "mine.pos") {
      saved.position = parse_int32(value);
      continue;
    }
    if (!is_numbered_key(*key)) continue;
    const std::size_t bar = value.find('|');
    if (bar == std::string_view::npos || bar == 0) continue;
    saved.monitors.push_back({std::string(value.substr(0, bar)), std::string(value.substr(bar + 1))});
  }
  return saved;
}

std::string settings_text_mine(std::string_view text, const SavedWallpaper& saved) {
  std::string out = settings_text_kept(text, [](std::string_view key) { return key.starts_with(MINE_PREFIX); });
  if (saved.position) out += fmt::format("mine.pos={}\n", *saved.position);
  for (std::size_t i = 0; i < saved.monitors.size(); ++i) {
    out += fmt::format("mine.{}={}|{}\n", i, saved.monitors[i].monitor, saved.monitors[i].path);
  }
  return out;
}

WallpaperFiles wallpaper_files() {
  WallpaperFiles files{data_dir() / "Wallpapers", {}};
  for (std::size_t i = 0; i < WALLPAPERS.size(); ++i) files.jpegs.push_back(wallpaper_jpeg(i));
  return files;
}

std::variant<std::uint32_t, std::string> apply_wallpaper(WallpaperApi& api, std::string_view name,
                                                         const WallpaperFiles& files) {
  const WallpaperApi::Result<std::uint32_t> count = api.monitor_count();
  if (count.index() == 1) return std::get<1>(count).text;
  std::vector<std::string> monitors;
  for (std::uint32_t i = 0; i < std::get<0>(count); ++i) {
    WallpaperApi::Result<std::string> path = api.monitor_path(i);
    if (path.index() == 0 && api.attached(std::get<0>(path))) monitors.push_back(std::move(std::get<0>(path)));
  }
  const SavedWallpaper saved = parse_saved_wallpaper(settings_read());
  if (name.empty()) return restore_own(api, monitors, saved);
  const std::optional<std::size_t> index = wallpaper_index(name);
  if (!index) return std::string("unknown photo");
  return apply_photo(api, *index, files, monitors, saved);
}

void change_wallpaper(std::string_view name, WallpaperApi& api, const WallpaperFiles& files) {
  const std::lock_guard lock(WALLPAPER_LOCK);
  const std::string shown = log_name(name);
  // A name that is not a built-in picture is refused before anything is stored, so outside
  // text never reaches settings.txt.
  Outcome outcome = std::string("unknown photo");
  if (name.empty() || wallpaper_index(name)) {
    // Stored before it is applied, whatever the outcome: the choice is the user's and stays
    // chosen (and shown in the settings window) when the desktop refuses it.
    const SettingsChange change{"wallpaper", name.empty() ? std::nullopt : std::optional<std::string_view>(name)};
    settings_apply({&change, 1});
    const std::optional<std::string> unopened = api.open();
    outcome = !unopened ? apply_wallpaper(api, name, files) : Outcome(fmt::format("DesktopWallpaper: {}", *unopened));
  }
  if (outcome.index() == 1) {
    log_line(fmt::format("settings: wallpaper {} failed: {}", shown, std::get<1>(outcome)));
    return;
  }
  log_line(fmt::format("settings: wallpaper={} ({} monitors)", shown, std::get<0>(outcome)));
}

}  // namespace korvel
