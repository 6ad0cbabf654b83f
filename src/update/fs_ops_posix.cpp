/*
 * Carries out the installer's file operations with the standard library, turning each error code
 * into the text or flag FsOps promises; hashing is left to sha256_file_hex.
 */
#include <system_error>

#include "core/os.h"
#include "update/file_checks.h"
#include "update/fs_ops.h"

namespace korvel {
namespace {

class SystemFs final : public FsOps {
 public:
  std::optional<std::string> copy(const std::filesystem::path& from, const std::filesystem::path& to) override {
    std::error_code ec;
    // Without this option an existing target would be an error.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) return std::nullopt;
    return ec.message();
  }
  std::optional<std::string> rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (!ec) return std::nullopt;
    return ec.message();
  }
  bool remove(const std::filesystem::path& path) override {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // A file that was not there sets no error, so it counts as removed.
    return !ec;
  }
  bool exists(const std::filesystem::path& path) override { return os::exists(path); }
  std::optional<std::string> sha256(const std::filesystem::path& path) override { return sha256_file_hex(path); }
};

}  // namespace

FsOps& system_fs() {
  // Created at the first call and shared by every caller.
  static SystemFs fs;
  return fs;
}

}  // namespace korvel
