// The seven built-in winter wallpapers: the names the command line, settings.txt and the log use,
// and the settings window's list texts, in the list's order. The settings window and the
// wallpaper setter both read this one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

struct WallpaperPhoto {
  std::string_view name;  // on the command line, in settings.txt and the log, the file's stem
  std::string_view key;   // the settings window's list text
  std::int32_t width = 0;
  std::int32_t height = 0;
};

inline constexpr std::array<WallpaperPhoto, 7> WALLPAPERS{{
    {"christmas-village", "wall.village", 2752, 1536},
    {"mountain-chalet", "wall.chalet", 2752, 1536},
    {"old-town", "wall.oldtown", 2752, 1536},
    {"river-lodge", "wall.lodge", 1376, 768},
    {"stone-cottage", "wall.cottage", 1376, 768},
    {"toy-village", "wall.toy", 1376, 768},
    {"winter-meadow", "wall.meadow", 1376, 768},
}};

// The index in WALLPAPERS of a name, nothing for any other name.
constexpr std::optional<std::size_t> wallpaper_index(std::string_view name) {
  for (std::size_t i = 0; i < WALLPAPERS.size(); ++i) {
    if (WALLPAPERS[i].name == name) return i;
  }
  return std::nullopt;
}

}  // namespace korvel
