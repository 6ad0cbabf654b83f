// A copy of korvel.exe in an install folder of its own, for the tests that let korvel.exe
// itself install, roll back and start versions there.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "update/update_paths.h"

namespace korvel::test {

inline int next_installed_folder = 0;

// Outside the temporary folder (the build folder), where the write test lets an install in,
// with the data folder of the test. Named by the time as well: process ids repeat between
// Wine prefixes.
struct Installed {
  ScopedDataDir data;
  std::filesystem::path folder = std::filesystem::current_path() /
                                 ("start-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "-" +
                                  std::to_string(next_installed_folder++)) /
                                 text_path("Korvel Ä");
  std::filesystem::path program = folder / "korvel.exe";

  Installed() {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(korvel_exe(), program);
  }
  ~Installed() {
    std::error_code ec;
    std::filesystem::remove_all(folder.parent_path(), ec);
  }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

  UniqueHandle start(const std::wstring& args) const { return start_program(program, args); }
  std::string bytes(std::string_view suffix = "") const { return read_all(with_suffix(program, suffix)); }
  bool has(std::string_view suffix) const { return std::filesystem::exists(with_suffix(program, suffix)); }
  // What the stand-in versions recorded of their starts.
  std::string runs() const { return read_all(folder / "fixture-runs.txt"); }
  std::vector<std::string> log() const { return log_texts(); }
};

}  // namespace korvel::test
