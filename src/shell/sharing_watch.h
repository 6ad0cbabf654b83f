// The screen-sharing watcher's rules: which window titles show that the screen is shared, and
// the flag and log lines of one check. The thread that reads the titles is sharing_watch_win.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/frame_driver.h"

namespace korvel {

// The title buffer holds this many UTF-16 units with its terminating 0, so longer titles are
// judged on their first 511 units.
inline constexpr std::size_t SHARING_TITLE_UNITS = 512;

// A title read from the system as the watcher sees it: cut to the buffer and converted to
// UTF-8 (unpaired surrogates become U+FFFD).
std::string sharing_title(std::u16string_view raw);

// The title, compared byte for byte, shows a sharing sign: a meeting program's sharing frame
// or a sharing banner.
bool is_sharing_title(std::string_view title);

// A sharing sign was found in the watcher's last check; false while it does not look. Written
// by the watcher only, read by the frame step.
extern std::atomic<bool> SCREEN_SHARING;

// The watcher's own state between checks.
struct SharingWatch {
  std::optional<Clock::time_point> since;  // the start of the current run of checks with a sign
};

// Ends one check that found a sign (or not): exchanges the published flag and returns the
// lines to log ("shy: share sign window title" once per episode, "shy: sharing={}" on a change).
std::vector<std::string> finish_sharing_check(SharingWatch& watch, std::atomic<bool>& flag, bool found,
                                              Clock::time_point now);

}  // namespace korvel
