/*
 * Carries out the installer's file operations with Windows calls, turning their error codes into
 * the text or flag FsOps promises.
 */
#include <windows.h>

#include "core/os.h"
#include "update/file_checks.h"
#include "update/fs_ops.h"

namespace korvel {
namespace {

std::string last_error_text() {
  // Read before any other call can overwrite it. A code of 0 is replaced, so a failure is never
  // described as success.
  const DWORD e = GetLastError();
  return os::error_text(e == 0 ? ERROR_GEN_FAILURE : e);
}

class SystemFs final : public FsOps {
 public:
  std::optional<std::string> copy(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // With flags of 0 an existing target is overwritten.
    if (CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, 0)) return std::nullopt;
    return last_error_text();
  }
  std::optional<std::string> rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // The helper returns the error code itself, so GetLastError is not consulted.
    const std::uint32_t e = os::rename_replace(from, to);
    if (e == 0) return std::nullopt;
    return os::error_text(e);
  }
  bool remove(const std::filesystem::path& path) override {
    if (DeleteFileW(path.c_str())) return true;
    const DWORD e = GetLastError();
    // A missing file or folder meets the goal that the file is gone.
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
  }
  bool exists(const std::filesystem::path& path) override { return os::exists(path); }
  std::optional<std::string> sha256(const std::filesystem::path& path) override { return sha256_file_hex(path); }
};

}  // namespace

FsOps& system_fs() {
  static SystemFs fs;
  return fs;
}

}  // namespace korvel
