#include "update/update_paths.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/os.h"
#include "core/text.h"

namespace korvel {

std::string path_text(const std::filesystem::path& path) {
  const auto& native = path.native();
  if constexpr (sizeof(native[0]) == sizeof(char16_t)) {
    return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
  } else {
    return std::string(native.begin(), native.end());
  }
}

std::filesystem::path text_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::filesystem::path updates_dir() {
  const std::filesystem::path dir = data_dir() / "update";
  os::create_dirs(dir);
  return dir;
}

std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path out = path;
  out += text_path(suffix);
  return out;
}

std::string updated_event_name(std::uint32_t process_id) { return fmt::format("Local\\Korvel.Updated.{}", process_id); }

}  // namespace korvel
