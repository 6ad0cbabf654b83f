// The files of the self-update: the running program file and its companions beside it, the
// folder "update" in the data folder, and the name of the hand-over event.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"

namespace korvel {

// The full path of the running program file; nothing when the system cut it or cannot say,
// because a cut path would make the installer rename and delete the wrong files.
std::optional<std::filesystem::path> own_exe_path();

// The folder "update" in the data folder, created with its parents; returned also when that
// failed.
std::filesystem::path updates_dir();

// The path with the suffix appended to its whole file name: korvel.exe becomes korvel.exe.old.
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix);

// "Local\Korvel.Updated.{pid}": the event the new version sets once it has started.
std::string updated_event_name(std::uint32_t process_id);

std::uint32_t current_process_id();

// The path's text for comparing two paths the way the file system does: the long form of an
// existing path (so a short 8.3 name matches its long one), lower-cased.
std::string folded_path_text(const std::filesystem::path& path);

// The user's temporary folder as the system gives it.
std::filesystem::path user_temp_dir();

}  // namespace korvel
