// korvel.exe started from a folder that also holds files named as system libraries, as a
// Downloads folder may: none of them is loaded, neither before the program's first line nor at
// the first call of a library the program loads late; the system's own are.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/handles_win.h"
#include "feed_test_keys.h"
#include "support/desktop_win.h"
#include "support/korvel_app_win.h"
#include "support/scoped_data_dir.h"
#include "update/file_checks.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

std::wstring lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

// The libraries planted: each is loaded late by the program in a run like this one (the timer
// and session calls of start-up, the window frames of the desktop scan, the version check of a
// staged update), so the run reaches each one's first call.
//
// Wine takes a library it has of its own from its own files whatever lies beside a program;
// told to prefer files for korvel.exe (as Windows does), it searches the folders in Windows'
// order, the program's first. Not for version.dll: Wine's own user32 imports it, so a file
// preferred would come with user32, before any line of the program, where Windows' user32
// imports no such library. That one keeps Wine's order, in which the program's version check
// still reaches it.
struct Planted {
  const wchar_t* name;
  bool prefer_file;
};
constexpr Planted PLANTED[] = {
    {L"winmm.dll", true},
    {L"wtsapi32.dll", true},
    {L"dwmapi.dll", true},
    {L"version.dll", false},
};

// The file names of the modules of the process, in lower case.
std::set<std::wstring> loaded_modules(DWORD pid) {
  std::set<std::wstring> modules;
  const UniqueHandle held(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
  const HANDLE snapshot = held.get();
  if (snapshot == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
    modules.insert(lower(entry.szModule));
  }
  return modules;
}

// Tells Wine to prefer the files for korvel.exe where the table says so; each value is put back
// when the test ends.
class PreferLibraryFiles {
 public:
  PreferLibraryFiles() {
    for (const Planted& p : PLANTED) {
      if (!p.prefer_file) continue;
      const std::wstring stem = std::filesystem::path(p.name).stem().wstring();
      kept_.push_back(std::make_unique<test::ScopedUserValue>(KEY, stem));
      const std::wstring order = L"native,builtin";
      RegSetKeyValueW(HKEY_CURRENT_USER, KEY, stem.c_str(), REG_SZ, order.c_str(),
                      static_cast<DWORD>((order.size() + 1) * sizeof(wchar_t)));
    }
  }

 private:
  static constexpr const wchar_t* KEY = L"Software\\Wine\\AppDefaults\\korvel.exe\\DllOverrides";
  std::vector<std::unique_ptr<test::ScopedUserValue>> kept_;
};

// A staged update whose file is the program itself at its own version: the start-up's install
// check reads its version resource, finds no newer version and lets the program run.
void stage_own_program(const std::filesystem::path& program) {
  const std::filesystem::path staged = updates_dir() / "1.3.0.exe";
  std::filesystem::create_directories(staged.parent_path());
  std::filesystem::copy_file(program, staged);
  const std::string payload =
      R"({"schema":1,"release":{"version":"1.3.0","platforms":{"windows-x64":{"url":"https://127.0.0.1/k.exe","sha256":")" +
      *sha256_file_hex(staged) + R"(","size":)" + std::to_string(std::filesystem::file_size(staged)) + "}}}}";
  test::write_all(updates_dir() / "feed.json", test_keys::signed_feed(payload, {test_keys::TestKey::R1}));
}

TEST(PlantedLibraries, AProgramFolderWithSystemLibraryNamesLoadsNoneOfThem) {
  test::ScopedDataDir dir;
  test::write_all(dir.base() / "Korvel" / "settings.txt", "intro=1\nwelcomed=1\n");
  const std::filesystem::path folder = dir.base() / "Downloads";
  std::filesystem::create_directories(folder);
  const std::filesystem::path program = folder / "korvel.exe";
  std::filesystem::copy_file(test::korvel_exe(), program);
  const std::filesystem::path planted = test::korvel_exe().parent_path() / "planted_library.dll";
  ASSERT_TRUE(std::filesystem::exists(planted)) << planted;
  for (const Planted& p : PLANTED) std::filesystem::copy_file(planted, folder / p.name);
  stage_own_program(program);

  const PreferLibraryFiles prefer_files;
  test::TrayApp app;
  // A program that took a planted file for a library dies at its first call into it.
  const bool started = test::start_with_tray(app, program, L"--cpu --ignore-away");
  EXPECT_TRUE(started);
  if (started) {
    // Each planted name is loaded by now: the run has made each library's first call.
    EXPECT_TRUE(test::wait_for("the libraries the program loads late", [&] {
      const std::set<std::wstring> modules = loaded_modules(app.pid);
      return std::all_of(std::begin(PLANTED), std::end(PLANTED), [&](const Planted& p) { return modules.count(p.name) != 0; });
    }));
    PostMessageW(app.tray, WM_CLOSE, 0, 0);
    EXPECT_EQ(test::wait_exit(app.process, 60000), std::optional<DWORD>(0));
  }

  // The system's libraries served those calls: no planted file's code ever ran.
  for (const Planted& p : PLANTED) {
    EXPECT_FALSE(std::filesystem::exists(folder / (std::wstring(p.name) + L".loaded"))) << std::filesystem::path(p.name);
  }
}

}  // namespace
}  // namespace korvel
