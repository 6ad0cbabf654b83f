// The desktop wallpaper: the seven built-in winter pictures, set on every monitor, and the
// user's own wallpaper remembered per monitor in settings.txt and put back. The system's
// wallpaper object sits behind WallpaperApi, so the bookkeeping runs against a fake in the
// tests; wallpaper_win.cpp holds the real object and the thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/built_in_wallpapers.h"

namespace korvel {

// The system's picture position that the built-in pictures are shown with (fill).
inline constexpr std::int32_t WALLPAPER_POSITION_FILL = 4;

// The JPEG bytes of a built-in picture, kept in the program image.
std::span<const std::uint8_t> wallpaper_jpeg(std::size_t index);

// One remembered monitor: its device path and the wallpaper that was on it (empty for none).
struct MonitorWallpaper {
  std::string monitor;
  std::string path;
  friend bool operator==(const MonitorWallpaper&, const MonitorWallpaper&) = default;
};

// The user's own wallpaper as the mine. lines of settings.txt remember it.
struct SavedWallpaper {
  std::optional<std::int32_t> position;    // mine.pos: the position before the first built-in
  std::vector<MonitorWallpaper> monitors;  // mine.0, mine.1, ... in file order
  friend bool operator==(const SavedWallpaper&, const SavedWallpaper&) = default;
};

SavedWallpaper parse_saved_wallpaper(std::string_view settings_text);

// The text with its mine. lines (and blank lines) dropped and the saved ones appended.
std::string settings_text_mine(std::string_view text, const SavedWallpaper& saved);

// The system's wallpaper object, one call per member. A failing call gives its error text:
// the system's message with the code as "(0x" and eight upper-case hex digits, or the code alone.
struct WallpaperError {
  std::string text;
};

class WallpaperApi {
 public:
  template <class T>
  using Result = std::variant<T, WallpaperError>;  // the value, or the error

  // Makes the object for one change, before any other call: nothing, or the error text.
  virtual std::optional<std::string> open() = 0;
  virtual Result<std::uint32_t> monitor_count() = 0;
  virtual Result<std::string> monitor_path(std::uint32_t index) = 0;
  virtual bool attached(const std::string& monitor) = 0;  // its rectangle can be read
  virtual Result<std::string> get_wallpaper(const std::string& monitor) = 0;
  virtual std::optional<std::string> set_wallpaper(const std::string& monitor, const std::string& path) = 0;
  virtual Result<std::int32_t> get_position() = 0;
  virtual std::optional<std::string> set_position(std::int32_t position) = 0;

 protected:
  ~WallpaperApi() = default;
};

// Where the built-in pictures are written and what they hold.
struct WallpaperFiles {
  std::filesystem::path folder;                          // the Wallpapers folder
  std::vector<std::span<const std::uint8_t>> jpegs;  // each picture's bytes, in WALLPAPERS' order
};

// The folder in the data folder with the embedded pictures.
WallpaperFiles wallpaper_files();

// The COM work with the mine. bookkeeping on an opened object: the number of monitors changed,
// or an error text. The name must be empty (the user's own) or one of WALLPAPERS.
std::variant<std::uint32_t, std::string> apply_wallpaper(WallpaperApi& api, std::string_view name,
                                                         const WallpaperFiles& files);

// Serialises whole wallpaper changes; taken before SETTINGS_LOCK.
extern std::mutex WALLPAPER_LOCK;

// The whole change on the calling thread, logged: checks the name, stores `wallpaper` (the
// name, or no key for the user's own), opens the wallpaper object and applies. The choice stays
// stored when applying fails, so the settings window keeps showing what the user chose. An
// empty name puts the user's own back.
void change_wallpaper(std::string_view name, WallpaperApi& api, const WallpaperFiles& files);

}  // namespace korvel
