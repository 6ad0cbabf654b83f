// Runs of korvel.exe from an install folder that let its update worker stage the version a
// stand-in curl serves, and the windows of the runs that follow.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/desktop_win.h"
#include "support/input_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "update/installed_copy_win.h"

namespace korvel::test {

inline std::ptrdiff_t index_of(const std::vector<std::string>& lines, std::string_view text) {
  const auto found = std::find(lines.begin(), lines.end(), text);
  return found == lines.end() ? -1 : found - lines.begin();
}

// Starts the installed korvel.exe and waits until its worker has staged the version.
inline ::testing::AssertionResult start_and_stage(TrayApp& app, const Installed& k, const std::string& version) {
  // Far longer than the run should take: it ends through the test, not by this bound.
  if (auto started = start_with_tray(app, k.program, L"--cpu --exit-after 300"); !started) return started;
  const std::string staged_line = "update: " + version + " downloaded, staged";
  // The worker's first check comes 30 s after the start.
  if (auto staged = wait_for("the update to be staged", [&] {
        const auto log = log_texts();
        return std::find(log.begin(), log.end(), staged_line) != log.end();
      }, std::chrono::seconds(150)); !staged) {
    return staged;
  }
  // The line comes a moment before the status the menu shows.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return ::testing::AssertionSuccess();
}

// The same, then "Restart to update" from the tray menu; true when the run ended by itself
// afterwards.
inline ::testing::AssertionResult restart_to_update(TrayApp& app, const Installed& k, const std::string& version) {
  if (auto staged = start_and_stage(app, k, version); !staged) return staged;
  // The update entry heads the menu: "Restart to update to {version}".
  if (auto chosen = choose_from_tray_menu(app, {VK_DOWN, VK_RETURN}, std::chrono::seconds(30)); !chosen) return chosen;
  const auto code = wait_exit(app.process, 120000);
  if (code != std::optional<DWORD>(0)) return ::testing::AssertionFailure() << "the run did not end with 0 after the choice";
  return ::testing::AssertionSuccess();
}

// The tray window of a korvel.exe other than the one given, once one runs.
inline HWND other_tray(DWORD not_pid) {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"KorvelTray", nullptr); w != nullptr;
       w = FindWindowExW(nullptr, w, L"KorvelTray", nullptr)) {
    if (window_process(w) != not_pid) return w;
  }
  return nullptr;
}

// A program that one of the runs started by itself, found by its tray window; ended when the
// scope ends while it still runs.
struct StartedRun {
  HWND tray = nullptr;
  UniqueHandle process;
  EndIfRunning stop;  // declared last: it ends the process before the handle closes

  // Asks it to quit as the tray menu's Quit does; its exit code, or nothing when it still ran
  // after the bound.
  std::optional<DWORD> close(DWORD bound_ms = 60000) {
    PostMessageW(tray, WM_CLOSE, 0, 0);
    return wait_exit(process, bound_ms);
  }
};

// Waits for a korvel.exe other than not_pid to show its tray window and takes hold of it.
inline ::testing::AssertionResult find_started_run(StartedRun& run, DWORD not_pid,
                                                   std::chrono::milliseconds bound = std::chrono::seconds(60)) {
  if (auto found = wait_for("another korvel.exe to run", [&] { return (run.tray = other_tray(not_pid)) != nullptr; }, bound);
      !found) {
    return found;
  }
  run.process.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                window_process(run.tray)));
  if (!run.process) return ::testing::AssertionFailure() << "the other korvel.exe could not be opened: " << GetLastError();
  run.stop.process = run.process.get();
  return ::testing::AssertionSuccess();
}

}  // namespace korvel::test
