// settings.txt: UTF-8 lines of key "=" value in the data folder. This module owns the format,
// the read rule, the replace rule and the one writer lock; every subsystem owns its own keys
// and their defaults, and says which values it never read, so that a write keeps those as the
// file holds them.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/os.h"
#include "core/text.h"

namespace korvel {

// Held by every writer of settings.txt from before it reads the file until after the rename,
// together with a lock across processes taken inside it.
// Readers take no lock: the file is only ever replaced whole. Lock order: TREES before it.
extern std::mutex SETTINGS_LOCK;

// One line of a settings text as every reader and writer of the store takes it apart. The parts
// are worked out where they are asked for: a reader of a large file asks most lines for their
// key alone.
struct SettingsLine {
  std::size_t number = 0;    // counted from 1, empty lines included
  std::string_view raw;      // as it stands, without its line end; never empty
  std::string_view trimmed;  // raw without white space at its ends

  // Nothing but white space: no writer keeps it.
  bool blank() const { return trimmed.empty(); }
  // The trimmed text before the first "="; nothing for a line without one, which never matches.
  std::optional<std::string_view> key() const;
  // The trimmed text after the first "="; empty for a line without one.
  std::string_view value() const;
  // Whether the line is UTF-8 text (the readers' text holds nothing else).
  bool utf8() const;
};

// The lines of a settings text in order. A line feed, a carriage return or both end a line;
// empty lines are counted and passed over at the speed of a byte loop, never yielded.
class SettingsLines {
 public:
  explicit SettingsLines(std::string_view text) : text_(text) {}

  // The next line that is not empty; nothing at the end of the text. Here in the header, so
  // that the loops of a large file's readers keep it inline.
  std::optional<SettingsLine> next() {
    // Worked on in locals: the text's bytes may alias the members, which would otherwise be
    // reloaded at every byte of a run of empty lines.
    const std::string_view text = text_;
    std::size_t pos = pos_;
    std::size_t number = number_;
    // An empty line is its line end alone: a run of line feeds is passed at a byte loop's speed.
    for (;;) {
      const std::size_t run = pos;
      while (pos < text.size() && text[pos] == '\n') ++pos;
      number += pos - run;
      if (pos >= text.size() || text[pos] != '\r') break;
      pos += line_end_length(text, pos);
      ++number;
    }
    pos_ = pos;
    number_ = number;
    if (pos >= text.size()) return std::nullopt;
    SettingsLine line;
    line.number = number;
    line.raw = text.substr(pos, line_length(text, pos));
    line.trimmed = trim_ws(line.raw);
    pos += line.raw.size();
    if (pos < text.size()) pos += line_end_length(text, pos);
    pos_ = pos;
    number_ = number + 1;
    return line;
  }

 private:
  // The length of the line that starts at pos: up to the first line feed or carriage return.
  static std::size_t line_length(std::string_view text, std::size_t pos) {
    const char* begin = text.data() + pos;
    const std::size_t rest = text.size() - pos;
    const void* lf = std::memchr(begin, '\n', rest);
    std::size_t len = lf == nullptr ? rest : static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
    if (const void* cr = std::memchr(begin, '\r', len)) len = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
    return len;
  }
  // The length of the line end at pos: a carriage return and a line feed are one.
  static std::size_t line_end_length(std::string_view text, std::size_t pos) {
    return text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
  }

  std::string_view text_;
  std::size_t pos_ = 0;     // where the next line starts
  std::size_t number_ = 1;  // the number of the line that starts there
};

// The lines that are not blank and whose key is not dropped, each as it stands and ended with
// a line feed: the merge of every writer, which then appends its own lines.
template <class Dropped>
std::string settings_text_kept(std::string_view text, Dropped&& dropped) {
  std::string out;
  out.reserve(text.size() + 1);
  SettingsLines lines(text);
  while (const auto line = lines.next()) {
    if (line->blank()) continue;
    if (const auto key = line->key(); key && dropped(*key)) continue;
    out.append(line->raw);
    out += '\n';
  }
  return out;
}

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

// The file calls of the store: the system's (the os calls), or a test's to see their order,
// make one of them fail or hold the file.
class SettingsFiles {
 public:
  virtual os::FileRead read(const std::filesystem::path& path) = 0;
  // Creates the file new, fails when the name is taken, and has the bytes on the disk when it
  // returns; a file it made and could not fill may hold part of the bytes.
  virtual os::CreateResult create_flushed(const std::filesystem::path& path, std::string_view bytes) = 0;
  virtual std::uint32_t rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Deletes a file or a link itself, never what a link names.
  virtual os::RemoveStatus remove_file(const std::filesystem::path& path) = 0;

 protected:
  ~SettingsFiles() = default;
};

// The system's file calls; they live as long as the process.
SettingsFiles& system_settings_files();

// Reads settings.txt once. No lock, no log line.
SettingsText settings_load(SettingsFiles& files = system_settings_files());

// How long start-up waits for a settings.txt that cannot be read: another program may hold the
// file for a moment (at sign-in a scanner or a sync tool often does).
struct SettingsPatience {
  std::chrono::milliseconds bound{5000};
  std::chrono::milliseconds pause{50};
};

// The clock that wait runs on: the system's steady clock and sleep, or a test's that moves only
// when it sleeps.
class SettingsClock {
 public:
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep(std::chrono::milliseconds time) = 0;

 protected:
  ~SettingsClock() = default;
};

SettingsClock& system_settings_clock();

// Start-up's one read: a file that cannot be read is tried again until the bound, and what
// was not used of it is logged (the wait and its outcome, UTF-16 text, NUL bytes, every line
// that is not UTF-8 text).
SettingsText settings_load_at_start(SettingsFiles& files = system_settings_files(), const SettingsPatience& patience = {},
                                   SettingsClock& clock = system_settings_clock());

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
bool settings_write_locked(const std::string& text, SettingsFiles& files = system_settings_files());

// Whether a file name in the data folder is one of a temporary file of the settings writes:
// settings.txt.tmp, which earlier versions wrote, or the fresh names of this one.
bool settings_temp_name(std::string_view name);

// Removes the temporary files that writes of an earlier run left behind (a crash or a power cut
// between the write and the rename), under both writer locks so that no write in progress loses
// its own. A link among them is removed itself, never what it names, or left where the system
// cannot (each such one is logged).
void settings_remove_leftovers(SettingsFiles& files = system_settings_files());

// The writer's read, under SETTINGS_LOCK: nothing (logged) when settings.txt exists but cannot
// be read, so that no writer replaces it by a file of its own keys only. UTF-16 text is turned
// into UTF-8; lines that are not UTF-8 text are kept as they stand, NUL bytes are dropped.
std::optional<std::string> settings_read_for_write(SettingsFiles& files = system_settings_files());

// One locked read-modify-write: reads the file, applies the edit, writes and renames once.
// False when nothing was written (unreadable file, failed write or rename; each logged).
bool settings_edit(const std::function<std::string(const std::string&)>& edit, SettingsFiles& files = system_settings_files());

// Applies several set, remove and keep changes in one locked read-modify-write; refuses the
// whole change when a value holds a line break.
bool settings_apply(std::span<const SettingsChange> changes, SettingsFiles& files = system_settings_files());

// Replaces one key under SETTINGS_LOCK; failures are logged, not returned.
void settings_set(std::string_view key, std::string_view value);

}  // namespace korvel
