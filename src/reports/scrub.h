// Scrubbing of crash reports: every event passes scrub_event on the capturing thread before it
// is queued, so nothing that names the user or the computer leaves the process.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvel {

// The home folder: HOME, or USERPROFILE when HOME is unset or not Unicode, or empty.
std::string home_folder();

// The text with the home folder and every user folder name replaced by "~":
// - the home folder (when it has at least two bytes) wherever a separator, a quote, a colon, a
//   line break or the end follows it, so that a longer name that merely begins with it
//   ("anna" in "annabel") is never cut in half;
// - a path segment "Users", "home" or "Documents and Settings" between separators, in any
//   letter case, with either slash and runs of them (as JSON and C strings double the
//   backslashes), together with the user name after it (up to the next separator, quote, colon
//   or control character: a name with a blank stays whole) and a drive letter with its colon
//   before it: C:\Users\anna, /home/anna, Z:\home\anna, C:\Documents and Settings\anna.
// Both rules are applied until the text no longer changes, so no replacement can leave a new
// occurrence behind (a text that would take more than a few passes becomes "~").
std::string scrub_text(std::string_view text, std::string_view home);

// Scrubs the path fields of each frame of a frame list (filename, abs_path, package, module).
void scrub_frames(nlohmann::json& frames, std::string_view home);

// Removes user and server_name, empties breadcrumbs, tags and extra, keeps only the "os"
// context, and scrubs the messages, the exception values and modules, every stack frame's
// paths and every text of debug_meta. Never drops the event.
void scrub_event(nlohmann::json& event, std::string_view home);

// scrub_event with the home folder of this process, read again for every event.
void scrub_event_hook(nlohmann::json& event);

}  // namespace korvel
