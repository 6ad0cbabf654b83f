// Scrubbing of crash reports: every event passes scrub_event on the capturing thread before it
// is queued, so nothing that names the user or the computer leaves the process.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvel {

// The home folder: HOME, or USERPROFILE when HOME is unset or not Unicode, or empty.
std::string home_folder();

// The user's account name: USERNAME, else USER, else LOGNAME, or empty.
std::string account_name();

// What names the user, read again for every event.
struct ScrubNames {
  std::string home;     // the home folder
  std::string account;  // the account name
};

// The text with the home folder and every user folder name replaced by "~":
// - every file address (file:///D:/a%20b/x.log) first as the path it names, decoded, so that
//   the rules below meet it as a path;
// - the home folder (when it has at least two bytes) wherever a separator, a quote, a colon, a
//   line break or the end follows it, so that a longer name that merely begins with it
//   ("anna" in "annabel") is never cut in half;
// - a path segment "Users", "home" or "Documents and Settings" between separators, in any
//   letter case, with either slash and runs of them (as JSON and C strings double the
//   backslashes), together with the user name after it (up to the next separator, double
//   quote, colon or control character: a name with a blank or an apostrophe stays whole) and a
//   drive letter with its colon before it: C:\Users\anna, /home/anna, Z:\home\anna,
//   C:\Documents and Settings\anna.
// - the account name (when it has at least two bytes) wherever it stands as a whole name, not
//   inside a longer one ("anna" in "D:\people\anna.k\", not in "annabel"), in any letter case;
// - every other Windows path, from a drive (D:\a\b\x.log), a network share (\\server\share\x)
//   or relative (people\anna\x.log): it becomes "~", since any folder and any last part may be
//   named after the user, and keeps only a last part that is a file of the program's own
//   (~\korvel.exe, ~\1.3.0.part). A path that ends at a blank cannot be told from the words
//   after it, so those words may go with it; one that begins with "~" lies below the home
//   folder and stays.
// The rules are applied until the text no longer changes, so no replacement can leave a new
// occurrence behind (a text that would take more than a few passes becomes "~").
std::string scrub_text(std::string_view text, const ScrubNames& names);

// A name the program gives its own files, in any letter case: its exe (with .new, .old, .bad),
// its log, settings and feed, and a staged update ({version}.exe, {version}.part).
bool own_file_name(std::string_view name);

// scrub_text with the home folder alone.
std::string scrub_text(std::string_view text, std::string_view home);

// Scrubs the path fields of each frame of a frame list (filename, abs_path, module); a module's
// path (package) keeps only its file's name, korvel.exe or ntdll.dll.
void scrub_frames(nlohmann::json& frames, const ScrubNames& names);

// Removes user and server_name, empties breadcrumbs, tags and extra, keeps only the "os"
// context, and scrubs the messages, the exception values and modules, every stack frame's
// paths and every text of debug_meta, whose images keep only their files' names. Never drops
// the event.
void scrub_event(nlohmann::json& event, const ScrubNames& names);

// scrub_event with the home folder of this process, read again for every event.
void scrub_event_hook(nlohmann::json& event);

}  // namespace korvel
