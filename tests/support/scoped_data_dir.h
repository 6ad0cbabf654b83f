// Points LOCALAPPDATA at a fresh folder for one test, so data_dir(), the log and settings.txt
// of the test never touch the user's own, and removes the folder afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvel::test {

class ScopedDataDir {
 public:
  ScopedDataDir();
  ~ScopedDataDir();
  ScopedDataDir(const ScopedDataDir&) = delete;
  ScopedDataDir& operator=(const ScopedDataDir&) = delete;

  // The folder LOCALAPPDATA names; the data folder is base() / "Korvel".
  const std::filesystem::path& base() const { return base_; }

 private:
  std::filesystem::path base_;
  std::optional<std::string> previous_;
};

// Reads a whole file as bytes; empty when missing.
std::string read_all(const std::filesystem::path& path);

// Writes bytes to a file, creating its folder.
void write_all(const std::filesystem::path& path, const std::string& bytes);

}  // namespace korvel::test
