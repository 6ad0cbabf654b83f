#include "core/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <unordered_set>

#include "core/log.h"
#include "core/os.h"
#include "core/text.h"

namespace korvel {

std::mutex SETTINGS_LOCK;

namespace {

// A reader with settings.txt open makes the rename fail on Windows. Readers hold it only for a
// moment, so the rename is tried again often (a long pause keeps missing the gaps between
// busy readers) until a bound that a stuck reader cannot stretch.
constexpr auto RENAME_PATIENCE = std::chrono::seconds(3);
constexpr auto RENAME_PAUSE = std::chrono::milliseconds(1);

// A one-shot run beside the running instance (--wallpaper=) writes settings.txt too: without a
// lock across the processes the later rename would drop the other's keys. A writer holds it
// for milliseconds, so the bound only meets a stuck process.
constexpr const wchar_t* SETTINGS_PROCESS_LOCK = L"Local\\Korvel.Settings";
constexpr auto PROCESS_LOCK_BOUND = std::chrono::seconds(5);

// Appends every line of the key as it stands in the text, each with a line feed.
void append_lines_of(std::string& out, std::string_view text, std::string_view key) {
  SettingsLines lines(text);
  while (const auto line = lines.next()) {
    if (line->key() != key) continue;
    out.append(line->raw);
    out += '\n';
  }
}

// The keys sorted, with the index each had among the keys given, for lookups per line.
struct KeyTable {
  std::vector<std::pair<std::string_view, std::size_t>> sorted;

  explicit KeyTable(std::span<const std::string_view> keys) {
    sorted.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) sorted.emplace_back(keys[i], i);
    std::sort(sorted.begin(), sorted.end());
  }
  // The indices of the key among the given keys (a key may be given twice).
  std::span<const std::pair<std::string_view, std::size_t>> find(std::string_view key) const {
    const auto lo = std::lower_bound(sorted.begin(), sorted.end(), std::pair(key, std::size_t{0}));
    auto hi = lo;
    while (hi != sorted.end() && hi->first == key) ++hi;
    return {lo, hi};
  }
};

// The byte-order marks of the encodings Windows tools save text in: UTF-8 as older Notepad
// writes it, and UTF-16 little- and big-endian (Notepad's "Unicode" and "Unicode big endian").
constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";
constexpr std::string_view UTF16_LE_MARK = "\xFF\xFE";
constexpr std::string_view UTF16_BE_MARK = "\xFE\xFF";

struct Decoded {
  std::string text;  // UTF-8, except lines that were not UTF-8 to begin with
  bool utf16 = false;
  std::size_t nul_bytes = 0;  // dropped from the text
};

// NUL bytes are no text, and no writer puts one there: a power cut can leave a file of nothing
// else on NTFS, which kept would be written back in front of every later save.
std::size_t drop_nul_bytes(std::string& text) {
  if (std::memchr(text.data(), '\0', text.size()) == nullptr) return 0;
  return static_cast<std::size_t>(std::erase(text, '\0'));
}

// The file's bytes as UTF-8 text without a mark and without NUL bytes. UTF-16 is converted (an
// unpaired surrogate or a lone last byte becomes U+FFFD); UTF-8 stays byte for byte, lines that
// are not UTF-8 included, so a writer can keep them as they stand.
Decoded decode_settings(std::string bytes) {
  Decoded d;
  const bool le = bytes.starts_with(UTF16_LE_MARK);
  if (le || bytes.starts_with(UTF16_BE_MARK)) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]);
      const auto b = static_cast<unsigned char>(bytes[i + 1]);
      units.push_back(static_cast<char16_t>(le ? a | (b << 8) : (a << 8) | b));
    }
    if (bytes.size() % 2 != 0) units.push_back(u'\uFFFD');
    d.text = narrow(units);
    d.utf16 = true;
  } else {
    if (bytes.starts_with(UTF8_MARK)) bytes.erase(0, UTF8_MARK.size());
    d.text = std::move(bytes);
  }
  d.nul_bytes = drop_nul_bytes(d.text);
  return d;
}

// Temporary files: "settings.txt." and 16 lower-case hexadecimal digits, then ".tmp".
constexpr std::string_view TEMP_PREFIX = "settings.txt.";
constexpr std::string_view TEMP_SUFFIX = ".tmp";
constexpr std::size_t TEMP_DIGITS = 16;
// The one name of earlier versions.
constexpr std::string_view OLD_TEMP_NAME = "settings.txt.tmp";
// Fresh names tried before a write gives up: only a name someone made on purpose is taken.
constexpr int TEMP_NAME_TRIES = 8;

std::filesystem::path fresh_temp_path() {
  std::random_device random;
  const std::uint64_t v = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  return data_dir() / fmt::format("{}{:016x}{}", TEMP_PREFIX, v, TEMP_SUFFIX);
}

std::string error_words(std::uint32_t error) { return fmt::format("{} {}", error, os::error_text(error)); }

// Removes a temporary file of this store; nothing when it is gone, else the log line's end.
std::optional<std::string> remove_temp(SettingsFiles& files, const std::filesystem::path& path) {
  switch (files.remove_file(path)) {
    case os::RemoveStatus::Removed: return std::nullopt;
    case os::RemoveStatus::Link: return std::string("is a link, left in place");
    case os::RemoveStatus::Failed: break;
  }
  return std::string("cannot be removed");
}

}  // namespace

std::optional<std::string_view> SettingsLine::key() const {
  const std::size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return trim_ws(trimmed.substr(0, eq));
}

std::string_view SettingsLine::value() const {
  const std::size_t eq = trimmed.find('=');
  return eq == std::string_view::npos ? std::string_view() : trim_ws(trimmed.substr(eq + 1));
}

bool SettingsLine::utf8() const { return utf8_valid(raw); }

std::optional<std::string> settings_text_get(std::string_view text, std::string_view key) {
  SettingsLines lines(text);
  while (const auto line = lines.next()) {
    if (line->key() == key) return std::string(line->value());
  }
  return std::nullopt;
}

std::vector<std::optional<std::string>> settings_text_get_each(std::string_view text,
                                                               std::span<const std::string_view> keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  const KeyTable table(keys);
  std::size_t missing = keys.size();
  SettingsLines lines(text);
  while (missing > 0) {
    const auto line = lines.next();
    if (!line) break;
    const auto line_key = line->key();
    if (!line_key) continue;
    for (const auto& [key, index] : table.find(*line_key)) {
      if (values[index]) continue;  // the first line of a key counts
      values[index] = std::string(line->value());
      --missing;
    }
  }
  return values;
}

std::string settings_text_remove_each(std::string_view text, std::span<const std::string_view> keys) {
  const KeyTable table(keys);
  return settings_text_kept(text, [&table](std::string_view k) { return !table.find(k).empty(); });
}

std::string settings_text_set(std::string_view text, std::string_view key, std::string_view value) {
  std::string out = settings_text_kept(text, [key](std::string_view k) { return k == key; });
  out.append(key);
  out += '=';
  out.append(value);
  out += '\n';
  return out;
}

std::string settings_text_remove(std::string_view text, std::string_view key) {
  return settings_text_kept(text, [key](std::string_view k) { return k == key; });
}

std::filesystem::path settings_path() { return data_dir() / "settings.txt"; }

bool SettingsText::unread(std::string_view key) const {
  if (state == SettingsState::Unreadable) return true;
  return std::find(unread_keys.begin(), unread_keys.end(), key) != unread_keys.end();
}

SettingsText settings_text_of(std::string bytes) {
  Decoded decoded = decode_settings(std::move(bytes));
  const std::string_view text = decoded.text;
  SettingsText out;
  out.state = SettingsState::Read;
  out.utf16 = decoded.utf16;
  out.text.reserve(text.size());
  out.nul_bytes = decoded.nul_bytes;
  std::unordered_set<std::string_view> bad_keys;
  SettingsLines lines(text);
  while (const auto line = lines.next()) {
    if (line->utf8()) {
      if (line->blank()) continue;
      out.text.append(line->raw);
      out.text += '\n';
      continue;
    }
    out.bad_lines.push_back(line->number);
    if (const auto key = line->key()) bad_keys.insert(*key);
  }
  if (!bad_keys.empty()) {
    out.bad_line_keys.assign(bad_keys.begin(), bad_keys.end());
    std::sort(out.bad_line_keys.begin(), out.bad_line_keys.end());
    // A key that also has a readable line is read from that one.
    SettingsLines kept(out.text);
    while (const auto line = kept.next()) {
      if (const auto key = line->key()) bad_keys.erase(*key);
    }
    for (const std::string_view key : bad_keys) out.unread_keys.emplace_back(key);
    std::sort(out.unread_keys.begin(), out.unread_keys.end());
  }
  return out;
}

SettingsFiles& system_settings_files() {
  class SystemFiles final : public SettingsFiles {
   public:
    os::FileRead read(const std::filesystem::path& path) override { return os::read_file(path); }
    os::CreateResult create_flushed(const std::filesystem::path& path, std::string_view bytes) override {
      return os::create_file_flushed(path, bytes);
    }
    std::uint32_t rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
      return os::rename_replace(from, to);
    }
    os::RemoveStatus remove_file(const std::filesystem::path& path) override { return os::remove_file(path); }
  };
  static SystemFiles files;
  return files;
}

SettingsClock& system_settings_clock() {
  class SystemClock final : public SettingsClock {
   public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep(std::chrono::milliseconds time) override { std::this_thread::sleep_for(time); }
  };
  static SystemClock clock;
  return clock;
}

SettingsText settings_load(SettingsFiles& files) {
  os::FileRead r = files.read(settings_path());
  switch (r.status) {
    case os::ReadStatus::Missing:
      return {};
    case os::ReadStatus::Failed: {
      SettingsText unreadable;
      unreadable.state = SettingsState::Unreadable;
      return unreadable;
    }
    case os::ReadStatus::Ok:
      break;
  }
  return settings_text_of(std::move(r.bytes));
}

namespace {

// The lines of a file that is not used are named, up to this many; the rest are counted.
constexpr std::size_t BAD_LINES_NAMED = 5;

void log_what_was_not_used(const SettingsText& s) {
  if (s.utf16) log_line("settings: settings.txt is utf-16 text, read as such and saved as utf-8 from now on");
  if (s.nul_bytes > 0) log_line(fmt::format("settings: settings.txt holds {} NUL bytes, not used and not saved", s.nul_bytes));
  for (std::size_t i = 0; i < s.bad_lines.size() && i < BAD_LINES_NAMED; ++i) {
    log_line(fmt::format("settings: line {} of settings.txt is not utf-8 text, not used", s.bad_lines[i]));
  }
  if (s.bad_lines.size() > BAD_LINES_NAMED) {
    log_line(fmt::format("settings: {} more lines of settings.txt are not utf-8 text, not used",
                         s.bad_lines.size() - BAD_LINES_NAMED));
  }
}

}  // namespace

SettingsText settings_load_at_start(SettingsFiles& files, const SettingsPatience& patience, SettingsClock& clock) {
  SettingsText s = settings_load(files);
  if (s.state == SettingsState::Unreadable) {
    log_line(fmt::format("settings: settings.txt cannot be read, trying again for {} s",
                         std::chrono::duration<double>(patience.bound).count()));
    const auto began = clock.now();
    while (s.state == SettingsState::Unreadable && clock.now() - began < patience.bound) {
      clock.sleep(patience.pause);
      s = settings_load(files);
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - began);
    if (s.state == SettingsState::Unreadable) {
      log_line("settings: settings.txt still cannot be read, starting on the defaults; "
               "a change saves only itself");
    } else {
      log_line(fmt::format("settings: settings.txt read after {} ms", waited.count()));
    }
  }
  log_what_was_not_used(s);
  return s;
}

std::string settings_read() { return settings_load().text; }

std::optional<std::string> settings_get(std::string_view key) { return settings_text_get(settings_read(), key); }

std::vector<std::string> settings_text_get_all(std::string_view text, std::string_view key) {
  std::vector<std::string> values;
  SettingsLines lines(text);
  while (const auto line = lines.next()) {
    if (line->key() == key) values.emplace_back(line->value());
  }
  return values;
}

void log_bad_setting(std::string_view area, std::string_view key, std::string_view value, std::string_view used) {
  log_line(fmt::format("{}: bad value \"{}\" for {}, using {}", area, value, key, used));
}

SettingsChange kept_setting(std::string_view key) { return {key, std::nullopt, true}; }

bool settings_value_ok(std::string_view key, std::string_view value) {
  if (value.find_first_of("\r\n") == std::string_view::npos) return true;
  log_line(fmt::format("settings: refused a value with a line break for {}", key));
  return false;
}

std::optional<std::string> settings_read_for_write(SettingsFiles& files) {
  os::FileRead r = files.read(settings_path());
  switch (r.status) {
    case os::ReadStatus::Missing:
      return std::string();
    case os::ReadStatus::Failed:
      log_line("settings: settings.txt cannot be read, change not saved");
      return std::nullopt;
    case os::ReadStatus::Ok:
      break;
  }
  // Written back as UTF-8 without a mark.
  return decode_settings(std::move(r.bytes)).text;
}

bool settings_write_locked(const std::string& text, SettingsFiles& files) {
  // A name of its own each time, made new: a name someone else took, by a file or a link put
  // there, is passed over and never written or deleted through.
  std::filesystem::path tmp;
  os::CreateResult made{os::CreateStatus::NameTaken};
  for (int i = 0; i < TEMP_NAME_TRIES && made.status == os::CreateStatus::NameTaken; ++i) {
    tmp = fresh_temp_path();
    made = files.create_flushed(tmp, text);
  }
  switch (made.status) {
    case os::CreateStatus::Written:
      break;
    case os::CreateStatus::NameTaken:
      log_line("settings: no free name for settings.txt.tmp, change not saved");
      return false;
    case os::CreateStatus::NotCreated:
      log_line(fmt::format("settings: writing settings.txt.tmp failed: {}", error_words(made.error)));
      return false;
    case os::CreateStatus::Failed: {
      // What did reach the file is no settings file: nothing may ever rename it into place.
      const auto left = remove_temp(files, tmp);
      log_line(fmt::format("settings: writing settings.txt.tmp failed{}: {}", left ? ", and it could not be removed" : "",
                           error_words(made.error)));
      return false;
    }
  }
  std::uint32_t err = 0;
  const auto give_up = std::chrono::steady_clock::now() + RENAME_PATIENCE;
  for (;;) {
    err = files.rename_replace(tmp, settings_path());
    if (err == 0) return true;
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(RENAME_PAUSE);
  }
  log_line(fmt::format("settings: replacing settings.txt failed: {}", error_words(err)));
  // Its name is fresh: the next write would never take this one up.
  if (const auto left = remove_temp(files, tmp)) {
    log_line(fmt::format("settings: {} {}", path_text(tmp.filename()), *left));
  }
  return false;
}

bool settings_temp_name(std::string_view name) {
  if (name == OLD_TEMP_NAME) return true;
  if (name.size() != TEMP_PREFIX.size() + TEMP_DIGITS + TEMP_SUFFIX.size()) return false;
  if (!name.starts_with(TEMP_PREFIX) || !name.ends_with(TEMP_SUFFIX)) return false;
  const std::string_view digits = name.substr(TEMP_PREFIX.size(), TEMP_DIGITS);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void settings_remove_leftovers(SettingsFiles& files) {
  std::lock_guard lock(SETTINGS_LOCK);
  const os::ProcessLock across(SETTINGS_PROCESS_LOCK, PROCESS_LOCK_BOUND);
  if (!across.held()) {
    log_line("settings: another process holds settings.txt, temporary files left by earlier runs stay");
    return;
  }
  std::vector<std::filesystem::path> left;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(data_dir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_text(it->path().filename());
    if (settings_temp_name(name)) left.push_back(it->path());
  }
  for (const std::filesystem::path& p : left) {
    if (const auto why = remove_temp(files, p)) log_line(fmt::format("settings: {} {}", path_text(p.filename()), *why));
  }
}

bool settings_edit(const std::function<std::string(const std::string&)>& edit, SettingsFiles& files) {
  std::lock_guard lock(SETTINGS_LOCK);
  const os::ProcessLock across(SETTINGS_PROCESS_LOCK, PROCESS_LOCK_BOUND);
  if (!across.held()) {
    log_line("settings: another process holds settings.txt, change not saved");
    return false;
  }
  const auto text = settings_read_for_write(files);
  if (!text) return false;
  return settings_write_locked(edit(*text), files);
}

bool settings_apply(std::span<const SettingsChange> changes, SettingsFiles& files) {
  for (const SettingsChange& c : changes) {
    if (c.value && !settings_value_ok(c.key, *c.value)) return false;
  }
  std::vector<std::string_view> keys;
  keys.reserve(changes.size());
  for (const SettingsChange& c : changes) keys.push_back(c.key);
  // One pass over the file, however many keys change. As if each change were applied in turn:
  // every key's lines go, and a key whose last change sets it is appended in the order of
  // those last changes, a kept key with its lines as the file held them.
  return settings_edit([&](const std::string& text) {
    if (changes.empty()) return text;
    std::string out = settings_text_remove_each(text, keys);
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const SettingsChange& c = changes[i];
      const auto later = keys.begin() + static_cast<std::ptrdiff_t>(i) + 1;
      if (std::find(later, keys.end(), c.key) != keys.end()) continue;
      if (c.keep) {
        append_lines_of(out, text, c.key);
      } else if (c.value) {
        out.append(c.key);
        out += '=';
        out.append(*c.value);
        out += '\n';
      }
    }
    return out;
  }, files);
}

void settings_set(std::string_view key, std::string_view value) {
  const SettingsChange change{key, value};
  settings_apply({&change, 1});
}

}  // namespace korvel
