// settings.txt: UTF-8 lines of key "=" value in the data folder. This module owns the format,
// the read rule, the replace rule and the one writer lock; every subsystem owns its own keys
// and their defaults, and says which values it never read, so that a write keeps those as the
// file holds them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/os.h"

namespace korvel {

// Held by every writer of settings.txt from before it reads the file until after the rename,
// together with a lock across processes taken inside it.
// Readers take no lock: the file is only ever replaced whole. Lock order: TREES before it.
extern std::mutex SETTINGS_LOCK;

// The value of the first line whose trimmed key equals the key, trimmed; nothing when no line
// has the key. Lines without "=" never match.
std::optional<std::string> settings_text_get(std::string_view text, std::string_view key);

// Every non-blank line of another key, unchanged and in order, then key "=" value, each
// ended with a line feed.
std::string settings_text_set(std::string_view text, std::string_view key, std::string_view value);

// The same lines without the appended one; the empty text when no line is kept.
std::string settings_text_remove(std::string_view text, std::string_view key);

// settings_text_get of each key, in one pass over the text however many keys are asked for.
std::vector<std::optional<std::string>> settings_text_get_each(std::string_view text,
                                                               std::span<const std::string_view> keys);

// settings_text_remove of every key at once, in one pass: the lines that are not blank and
// belong to none of the keys.
std::string settings_text_remove_each(std::string_view text, std::span<const std::string_view> keys);

std::filesystem::path settings_path();

// How settings.txt stood when it was read.
enum class SettingsState : std::uint8_t {
  Read,        // it was read; lines that are not UTF-8 text aside
  Missing,     // there is none: every reader's default holds
  Unreadable,  // it is there but cannot be read (another program holds it): what it holds is unknown
};

// settings.txt as the readers see it. The file may be UTF-8 (with or without the byte-order
// mark older Notepad writes) or UTF-16 with its byte-order mark (Notepad's "Unicode"); lines
// end with a line feed, a carriage return or both.
struct SettingsText {
  SettingsState state = SettingsState::Missing;
  std::string text;                      // the usable lines, UTF-8, each ended with a line feed
  bool utf16 = false;                    // the file was UTF-16 text
  std::vector<std::size_t> bad_lines;    // numbers (from 1) of the lines that are not UTF-8 text
  std::vector<std::string> unread_keys;  // keys whose only lines were among those
  std::vector<std::string> bad_line_keys;  // the keys of all those lines, sorted, each once
  std::size_t nul_bytes = 0;               // NUL bytes dropped (a power cut can leave a file of them)
  // The file's value of the key is unknown: it could not be read, or its line was not UTF-8.
  bool unread(std::string_view key) const;
};

// The text of a file's bytes, as settings_load reads it (state Read).
SettingsText settings_text_of(std::string bytes);

// The file calls of the store: the system's, or a test's to see their order, make one of them
// fail or hold the file.
struct SettingsFiles {
  os::FileRead (*read)(const std::filesystem::path& path) = os::read_file;
  // Creates the file new, fails when the name is taken, and has the bytes on the disk when it
  // returns; a file it made and could not fill may hold part of the bytes.
  os::CreateResult (*create_flushed)(const std::filesystem::path& path, std::string_view bytes) = os::create_file_flushed;
  std::uint32_t (*rename_replace)(const std::filesystem::path& from, const std::filesystem::path& to) =
      os::rename_replace;
  // Deletes a file or a link itself, never what a link names.
  os::RemoveStatus (*remove_file)(const std::filesystem::path& path) = os::remove_file;
};

// Reads settings.txt once. No lock, no log line.
SettingsText settings_load(const SettingsFiles& files = {});

// How long start-up waits for a settings.txt that cannot be read, and its clock: another
// program may hold the file for a moment (at sign-in a scanner or a sync tool often does).
struct SettingsPatience {
  std::chrono::milliseconds bound{5000};
  std::chrono::milliseconds pause{50};
  std::chrono::steady_clock::time_point (*now)() = std::chrono::steady_clock::now;
  void (*sleep)(std::chrono::milliseconds) = nullptr;  // nullptr: the thread sleeps
};

// Start-up's one read: a file that cannot be read is tried again until the bound, and what
// was not used of it is logged (the wait and its outcome, UTF-16 text, NUL bytes, every line
// that is not UTF-8 text).
SettingsText settings_load_at_start(const SettingsFiles& files = {}, const SettingsPatience& patience = {});

// The readers' text of settings_load: empty when the file is missing or cannot be read. No lock.
std::string settings_read();

// settings_text_get of the file. No lock.
std::optional<std::string> settings_get(std::string_view key);

// The value of every line of the key, in order.
std::vector<std::string> settings_text_get_all(std::string_view text, std::string_view key);

// The one line for a value a reader does not use: "{area}: bad value "{value}" for {key},
// using {used}".
void log_bad_setting(std::string_view area, std::string_view key, std::string_view value, std::string_view used);

// One key of a multi-key change: a value to set, nothing to remove the key, or the key kept as
// the file has it (for a value the program never read: its lines move to this place unchanged,
// and a key the file lacks stays absent).
struct SettingsChange {
  std::string_view key;
  std::optional<std::string_view> value;
  bool keep = false;
};

SettingsChange kept_setting(std::string_view key);

// False (and one log line) when a value holds a line break, which would let outside text add
// keys of its own.
bool settings_value_ok(std::string_view key, std::string_view value);

// Writes the text to a temporary file of a fresh name beside settings.txt, created new (a name
// that is taken, by a file or a link, is passed over for another), flushed to the disk, and
// renames it over settings.txt, so that a power cut leaves the old file or the new one, never an
// empty one; the rename is retried for a short while when a reader holds the file open. A failed
// write or rename removes the temporary file it made. Call with SETTINGS_LOCK held. False
// (logged) when the file was not replaced.
bool settings_write_locked(const std::string& text, const SettingsFiles& files = {});

// Whether a file name in the data folder is one of a temporary file of the settings writes:
// settings.txt.tmp, which earlier versions wrote, or the fresh names of this one.
bool settings_temp_name(std::string_view name);

// Removes the temporary files that writes of an earlier run left behind (a crash or a power cut
// between the write and the rename), under both writer locks so that no write in progress loses
// its own. A link among them is removed itself, never what it names, or left where the system
// cannot (each such one is logged).
void settings_remove_leftovers(const SettingsFiles& files = {});

// The writer's read, under SETTINGS_LOCK: nothing (logged) when settings.txt exists but cannot
// be read, so that no writer replaces it by a file of its own keys only. UTF-16 text is turned
// into UTF-8; lines that are not UTF-8 text are kept as they stand, NUL bytes are dropped.
std::optional<std::string> settings_read_for_write(const SettingsFiles& files = {});

// One locked read-modify-write: reads the file, applies the edit, writes and renames once.
// False when nothing was written (unreadable file, failed write or rename; each logged).
bool settings_edit(const std::function<std::string(const std::string&)>& edit, const SettingsFiles& files = {});

// Applies several set, remove and keep changes in one locked read-modify-write; refuses the
// whole change when a value holds a line break.
bool settings_apply(std::span<const SettingsChange> changes, const SettingsFiles& files = {});

// Replaces one key under SETTINGS_LOCK; failures are logged, not returned.
void settings_set(std::string_view key, std::string_view value);

}  // namespace korvel
