// settings.txt: UTF-8 lines of key "=" value in the data folder. This module owns the format,
// the read rule, the replace rule and the one writer lock; every subsystem owns its own keys
// and their defaults.
#pragma once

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

// Reads settings.txt; a missing, unreadable or non-UTF-8 file reads as empty. A byte-order
// mark at its start (older Notepad saves one) is no part of the text. No lock.
std::string settings_read();

// settings_text_get of the file. No lock.
std::optional<std::string> settings_get(std::string_view key);

// One key of a multi-key change: a value to set, or nothing to remove the key.
struct SettingsChange {
  std::string_view key;
  std::optional<std::string_view> value;
};

// False (and one log line) when a value holds a line break, which would let outside text add
// keys of its own.
bool settings_value_ok(std::string_view key, std::string_view value);

// The file calls of a settings write: the system's, or a test's to see their order or to make
// one of them fail.
struct SettingsFiles {
  // Creates or truncates the file and has the bytes on the disk when it returns; false when any
  // step failed, and the file may then hold part of the bytes.
  bool (*write_flushed)(const std::filesystem::path& path, std::string_view bytes) = os::write_file_flushed;
  std::uint32_t (*rename_replace)(const std::filesystem::path& from, const std::filesystem::path& to) =
      os::rename_replace;
  bool (*remove_file)(const std::filesystem::path& path) = os::remove_file;
};

// Writes the text to settings.txt.tmp, flushed to the disk, and renames it over settings.txt,
// so that a power cut leaves the old file or the new one, never an empty one; the rename is
// retried for a short while when a reader holds the file open. A failed write removes the part
// it left in settings.txt.tmp. Call with SETTINGS_LOCK held. False (logged) when the file was
// not replaced.
bool settings_write_locked(const std::string& text, const SettingsFiles& files = {});

// The writer's read, under SETTINGS_LOCK: nothing (logged) when settings.txt exists but cannot
// be read or is not UTF-8, so that no writer replaces it by a file of its own keys only.
std::optional<std::string> settings_read_for_write();

// One locked read-modify-write: reads the file, applies the edit, writes and renames once.
// False when nothing was written (unreadable file, failed write or rename; each logged).
bool settings_edit(const std::function<std::string(const std::string&)>& edit);

// Applies several set and remove changes in one locked read-modify-write; refuses the whole
// change when a value holds a line break.
bool settings_apply(std::span<const SettingsChange> changes);

// Replaces one key under SETTINGS_LOCK; failures are logged, not returned.
void settings_set(std::string_view key, std::string_view value);

}  // namespace korvel
