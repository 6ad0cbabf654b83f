// The file operations of installing and rolling back, behind a seam so that tests can make
// each step fail. The system's own implementation is system_fs().
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvel {

class FsOps {
 public:
  // Copies a file over another; nothing on success, else the system's error text.
  virtual std::optional<std::string> copy(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Renames a file over another, replacing it; nothing on success, else the error text.
  virtual std::optional<std::string> rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Deletes a file; false when it is still there afterwards.
  virtual bool remove(const std::filesystem::path& path) = 0;
  // True when the file's metadata can be read.
  virtual bool exists(const std::filesystem::path& path) = 0;
  // The SHA-256 of the whole file as lower-case hex; nothing when it cannot be read.
  virtual std::optional<std::string> sha256(const std::filesystem::path& path) = 0;

 protected:
  ~FsOps() = default;
};

// The real file system: CopyFileExW, MoveFileExW and DeleteFileW on Windows.
FsOps& system_fs();

}  // namespace korvel
