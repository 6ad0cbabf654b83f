/*
 * Builds the folder, file and event names that the steps of the self-update must agree on.
 */
#include "update/update_paths.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/os.h"
#include "core/text.h"

namespace korvel {

std::filesystem::path updates_dir() {
  const std::filesystem::path dir = data_dir() / "update";
  os::create_dirs(dir);
  return dir;
}

std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path out = path;
  // Appending with += keeps the extension; /= would start a new path component instead.
  out += text_path(suffix);
  return out;
}

std::string updated_event_name(std::uint32_t process_id) { return fmt::format("Local\\Korvel.Updated.{}", process_id); }

}  // namespace korvel
