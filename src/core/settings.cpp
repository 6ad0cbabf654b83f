#include "core/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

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

struct LineSplit {
  std::string_view text;  // the whole text
  std::size_t pos = 0;    // where the next line starts

  // The next line without its line end, passing over empty lines, which every reader and
  // writer skips (a file of nothing but line feeds is read at the speed of a byte loop);
  // nothing at the end of the text.
  std::optional<std::string_view> next() {
    while (pos < text.size() && text[pos] == '\n') ++pos;
    if (pos >= text.size()) return std::nullopt;
    const std::size_t lf = text.find('\n', pos);
    std::string_view line = lf == std::string_view::npos ? text.substr(pos) : text.substr(pos, lf - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    if (!line.empty() && line.back() == '\r' && lf != std::string_view::npos) line.remove_suffix(1);
    return line;
  }
};

// The trimmed key of a line, nothing for a line without "=".
std::optional<std::string_view> line_key(std::string_view line) {
  const std::string_view t = trim_ws(line);
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return trim_ws(t.substr(0, eq));
}

// The kept lines of a text when keys are rewritten: not blank and of none of those keys.
template <class Dropped>
std::string kept_lines(std::string_view text, Dropped&& dropped) {
  std::string out;
  out.reserve(text.size() + 1);
  LineSplit lines{text};
  while (auto line = lines.next()) {
    if (trim_ws(*line).empty()) continue;
    if (const auto k = line_key(*line); k && dropped(*k)) continue;
    out.append(*line);
    out += '\n';
  }
  return out;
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

// A byte-order mark that older Notepad puts before UTF-8 text; it belongs to no key.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::string without_byte_order_mark(std::string bytes) {
  if (bytes.starts_with(BYTE_ORDER_MARK)) bytes.erase(0, BYTE_ORDER_MARK.size());
  return bytes;
}

std::filesystem::path temp_settings_path() {
  std::filesystem::path p = settings_path();
  p.replace_extension("txt.tmp");
  return p;
}

}  // namespace

std::optional<std::string> settings_text_get(std::string_view text, std::string_view key) {
  LineSplit lines{text};
  while (auto line = lines.next()) {
    const std::string_view t = trim_ws(*line);
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) continue;
    if (trim_ws(t.substr(0, eq)) == key) return std::string(trim_ws(t.substr(eq + 1)));
  }
  return std::nullopt;
}

std::vector<std::optional<std::string>> settings_text_get_each(std::string_view text,
                                                               std::span<const std::string_view> keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  const KeyTable table(keys);
  std::size_t missing = keys.size();
  LineSplit lines{text};
  while (missing > 0) {
    const auto line = lines.next();
    if (!line) break;
    const std::string_view t = trim_ws(*line);
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) continue;
    for (const auto& [key, index] : table.find(trim_ws(t.substr(0, eq)))) {
      if (values[index]) continue;  // the first line of a key counts
      values[index] = std::string(trim_ws(t.substr(eq + 1)));
      --missing;
    }
  }
  return values;
}

std::string settings_text_remove_each(std::string_view text, std::span<const std::string_view> keys) {
  const KeyTable table(keys);
  return kept_lines(text, [&table](std::string_view k) { return !table.find(k).empty(); });
}

std::string settings_text_set(std::string_view text, std::string_view key, std::string_view value) {
  std::string out = kept_lines(text, [key](std::string_view k) { return k == key; });
  out.append(key);
  out += '=';
  out.append(value);
  out += '\n';
  return out;
}

std::string settings_text_remove(std::string_view text, std::string_view key) {
  return kept_lines(text, [key](std::string_view k) { return k == key; });
}

std::filesystem::path settings_path() { return data_dir() / "settings.txt"; }

std::string settings_read() {
  os::FileRead r = os::read_file(settings_path());
  if (r.status != os::ReadStatus::Ok || !utf8_valid(r.bytes)) return {};
  return without_byte_order_mark(std::move(r.bytes));
}

std::optional<std::string> settings_get(std::string_view key) { return settings_text_get(settings_read(), key); }

bool settings_value_ok(std::string_view key, std::string_view value) {
  if (value.find_first_of("\r\n") == std::string_view::npos) return true;
  log_line(fmt::format("settings: refused a value with a line break for {}", key));
  return false;
}

std::optional<std::string> settings_read_for_write() {
  os::FileRead r = os::read_file(settings_path());
  switch (r.status) {
    case os::ReadStatus::Missing:
      return std::string();
    case os::ReadStatus::Failed:
      log_line("settings: settings.txt cannot be read, change not saved");
      return std::nullopt;
    case os::ReadStatus::Ok:
      break;
  }
  if (!utf8_valid(r.bytes)) {
    log_line("settings: settings.txt is not UTF-8 text, change not saved");
    return std::nullopt;
  }
  // Written back without the mark.
  return without_byte_order_mark(std::move(r.bytes));
}

bool settings_write_locked(const std::string& text, const SettingsFiles& files) {
  const std::filesystem::path tmp = temp_settings_path();
  if (!files.write_flushed(tmp, text)) {
    // What did reach the file is no settings file: nothing may ever rename it into place.
    const bool removed = files.remove_file(tmp);
    log_line(removed ? "settings: writing settings.txt.tmp failed"
                     : "settings: writing settings.txt.tmp failed, and it could not be removed");
    return false;
  }
  std::uint32_t err = 0;
  const auto give_up = std::chrono::steady_clock::now() + RENAME_PATIENCE;
  for (;;) {
    err = files.rename_replace(tmp, settings_path());
    if (err == 0) return true;
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(RENAME_PAUSE);
  }
  log_line(fmt::format("settings: replacing settings.txt failed: {} {}", err, os::error_text(err)));
  return false;
}

bool settings_edit(const std::function<std::string(const std::string&)>& edit) {
  std::lock_guard lock(SETTINGS_LOCK);
  const os::ProcessLock across(SETTINGS_PROCESS_LOCK, PROCESS_LOCK_BOUND);
  if (!across.held()) {
    log_line("settings: another process holds settings.txt, change not saved");
    return false;
  }
  const auto text = settings_read_for_write();
  if (!text) return false;
  return settings_write_locked(edit(*text));
}

bool settings_apply(std::span<const SettingsChange> changes) {
  for (const SettingsChange& c : changes) {
    if (c.value && !settings_value_ok(c.key, *c.value)) return false;
  }
  std::vector<std::string_view> keys;
  keys.reserve(changes.size());
  for (const SettingsChange& c : changes) keys.push_back(c.key);
  // One pass over the file, however many keys change. As if each change were applied in turn:
  // every key's lines go, and a key whose last change sets it is appended in the order of
  // those last changes.
  return settings_edit([&](const std::string& text) {
    if (changes.empty()) return text;
    std::string out = settings_text_remove_each(text, keys);
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const SettingsChange& c = changes[i];
      const auto later = keys.begin() + static_cast<std::ptrdiff_t>(i) + 1;
      const bool changed_later = std::find(later, keys.end(), c.key) != keys.end();
      if (!c.value || changed_later) continue;
      out.append(c.key);
      out += '=';
      out.append(*c.value);
      out += '\n';
    }
    return out;
  });
}

void settings_set(std::string_view key, std::string_view value) {
  const SettingsChange change{key, value};
  settings_apply({&change, 1});
}

}  // namespace korvel
