// The real file system with chosen steps made to fail, for the installer's tests.
#pragma once

#include <set>
#include <string>

#include "update/fs_ops.h"
#include "update/update_paths.h"

namespace korvel::test {

// The real file system with chosen steps made to fail, named by operation and by the
// suffixes of their paths ("copy staged>.new", "rename .old>exe", "remove staged>"), the way a
// full disk or a locked file would.
class FaultyFs final : public FsOps {
 public:
  std::set<std::string> faults;

  std::optional<std::string> copy(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (hit("copy", from, to)) return "disk full";
    return system_fs().copy(from, to);
  }
  std::optional<std::string> rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (hit("rename", from, to)) return "access denied";
    return system_fs().rename(from, to);
  }
  bool remove(const std::filesystem::path& path) override {
    if (hit("remove", path, {})) return false;
    return system_fs().remove(path);
  }
  bool exists(const std::filesystem::path& path) override { return system_fs().exists(path); }
  std::optional<std::string> sha256(const std::filesystem::path& path) override {
    if (hit("hash", path, {})) return std::nullopt;
    return system_fs().sha256(path);
  }

 private:
  static std::string kind(const std::filesystem::path& p) {
    const std::string name = path_text(p.filename());
    for (const char* s : {".new", ".old", ".bad"}) {
      if (name.ends_with(s)) return s;
    }
    return name == "korvel.exe" ? "exe" : name.empty() ? "" : "staged";
  }
  bool hit(const std::string& op, const std::filesystem::path& from, const std::filesystem::path& to) {
    return faults.count(op + " " + kind(from) + ">" + kind(to)) > 0;
  }
};

}  // namespace korvel::test
