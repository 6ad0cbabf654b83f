/*
 * Judges window titles and turns each check's result into the published flag and log lines. The
 * watch keeps the episode's start between checks.
 */
#include "shell/sharing_watch.h"

#include <fmt/format.h>

#include "core/text.h"

namespace korvel {

std::atomic<bool> SCREEN_SHARING{false};

namespace {

constexpr std::string_view MEETING_FRAME_TITLE = "ZOOM Sharing Frame Window";
constexpr std::string_view BANNER_END = "is sharing your screen.";

}  // namespace

std::string sharing_title(std::u16string_view raw) {
  // One unit is left for the terminating 0, so a 600-unit title is cut to 511.
  return narrow(raw.substr(0, std::min(raw.size(), SHARING_TITLE_UNITS - 1)));
}

bool is_sharing_title(std::string_view title) { return title == MEETING_FRAME_TITLE || title.ends_with(BANNER_END); }

std::vector<std::string> finish_sharing_check(SharingWatch& watch, std::atomic<bool>& flag, bool found,
                                              Clock::time_point now) {
  std::vector<std::string> lines;
  if (!found) {
    // Forgetting the start lets the next sign log a new episode.
    watch.since.reset();
  } else if (!watch.since) {
    lines.emplace_back("shy: share sign window title");
    watch.since = now;
  }
  // The exchange returns the old value, so only a change is logged.
  if (flag.exchange(found) != found) lines.push_back(fmt::format("shy: sharing={}", found));
  return lines;
}

}  // namespace korvel
