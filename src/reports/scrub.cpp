#include "reports/scrub.h"

#include <algorithm>
#include <optional>

#include "core/os.h"

namespace korvel {
namespace {

using nlohmann::json;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Characters that cannot continue a path component of a user name (a blank or an apostrophe
// can: Sean O'Brien).
bool ends_name(char c) {
  const auto u = static_cast<unsigned char>(c);
  return is_separator(c) || c == '"' || c == ':' || u < 0x20 || u == 0x7f;
}

// Where the home folder's own text may end: as a name, or before a closing quote.
bool ends_home(char c) { return ends_name(c) || c == '\''; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The folders whose next path component is a user's name: Windows' profiles, POSIX and Wine's
// homes (Z:\home\<name> under Wine), and the profiles of Windows before Vista.
constexpr std::string_view USER_FOLDERS[] = {"users", "home", "documents and settings"};

// The length of a user folder's name, in any letter case, at i; 0 when none starts there.
std::size_t user_folder_at(std::string_view text, std::size_t i) {
  for (const std::string_view folder : USER_FOLDERS) {
    if (i + folder.size() > text.size()) continue;
    bool match = true;
    for (std::size_t k = 0; k < folder.size() && match; ++k) match = ascii_lower(text[i + k]) == folder[k];
    if (match) return folder.size();
  }
  return 0;
}

// Where a user folder segment that starts at the separator i ends: past the separators after
// the folder's name. Nothing when no such segment starts there. Runs of separators count as
// one, as in the doubled backslashes of JSON and C strings (C:\\Users\\anna).
std::optional<std::size_t> user_segment_end(std::string_view text, std::size_t i) {
  if (!is_separator(text[i])) return std::nullopt;
  std::size_t at = i;
  while (at < text.size() && is_separator(text[at])) ++at;
  const std::size_t folder = user_folder_at(text, at);
  if (folder == 0 || at + folder >= text.size() || !is_separator(text[at + folder])) return std::nullopt;
  at += folder;
  while (at < text.size() && is_separator(text[at])) ++at;
  return at;
}

std::string replace_home(std::string_view text, std::string_view home) {
  // A home folder given with a trailing separator keeps that separator in the text.
  while (home.size() > 1 && is_separator(home.back())) home.remove_suffix(1);
  if (home.size() < 2) return std::string(text);
  std::string out;
  std::size_t copied = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(home, from);
    if (at == std::string_view::npos) break;
    const std::size_t after = at + home.size();
    if (after == text.size() || ends_home(text[after])) {
      out.append(text.substr(copied, at - copied));
      out.push_back('~');
      copied = after;
      from = after;
    } else {
      from = at + 1;
    }
  }
  out.append(text.substr(copied));
  return out;
}

std::string replace_user_folders(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::optional<std::size_t> name = user_segment_end(text, i);
    if (!name) {
      ++i;
      continue;
    }
    std::size_t start = i;
    // A drive letter and its colon go with the folder.
    if (start >= copied + 2 && text[start - 1] == ':' && ascii_letter(text[start - 2])) start -= 2;
    std::size_t end = *name;
    while (end < text.size() && !ends_name(text[end])) ++end;
    // A quote closing the path stays: no name is left in it.
    while (end > *name && text[end - 1] == '\'') --end;
    out.append(text.substr(copied, start - copied));
    out.push_back('~');
    copied = end;
    i = end;
  }
  out.append(text.substr(copied));
  return out;
}

// A byte that can belong to a name: an ASCII letter or digit, or part of a character beyond
// ASCII. Anything else (a separator, a blank, a dot, an underscore) ends one.
bool name_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return ascii_letter(c) || (c >= '0' && c <= '9') || u >= 0x80;
}

// The account name wherever it stands as a whole name (not inside a longer one), in any ASCII
// letter case: a profile, a folder or a message may carry it where no rule of paths looks.
std::string replace_account(std::string_view text, std::string_view account) {
  if (account.size() < 2) return std::string(text);
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i + account.size() <= text.size();) {
    bool match = (i == 0 || !name_byte(text[i - 1])) &&
                 (i + account.size() == text.size() || !name_byte(text[i + account.size()]));
    for (std::size_t k = 0; k < account.size() && match; ++k) match = ascii_lower(text[i + k]) == ascii_lower(account[k]);
    if (!match) {
      ++i;
      continue;
    }
    out.append(text.substr(copied, i - copied));
    out.push_back('~');
    i += account.size();
    copied = i;
  }
  out.append(text.substr(copied));
  return out;
}

// Characters that end a Windows path in a text: those no file name may hold. An apostrophe
// does not: Windows names may hold one.
bool ends_path(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == '"' || c == ':' || c == '<' || c == '>' || c == '|' || c == '*' || c == '?' || u < 0x20 || u == 0x7f;
}

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (ascii_lower(a[k]) != ascii_lower(b[k])) return false;
  }
  return true;
}

bool ends_with_folded(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && equal_folded(text.substr(text.size() - end.size()), end);
}

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A version as the update names its files: three decimal numbers, then optionally "-" and a
// pre-release of letters, digits and dots (1.3.0, 1.3.0-rc.1).
bool version_text(std::string_view v) {
  for (int part = 0; part < 3; ++part) {
    std::size_t digits = 0;
    while (digits < v.size() && ascii_digit(v[digits])) ++digits;
    if (digits == 0) return false;
    v.remove_prefix(digits);
    if (part < 2) {
      if (!v.starts_with('.')) return false;
      v.remove_prefix(1);
    }
  }
  if (v.empty()) return true;
  if (v.size() < 2 || v[0] != '-') return false;
  return std::all_of(v.begin() + 1, v.end(), [](char c) { return ascii_letter(c) || ascii_digit(c) || c == '.'; });
}

// The program's own files, which a path may keep as its last part: they name no one.
constexpr std::string_view OWN_FILES[] = {"korvel.exe",     "korvel.exe.new",   "korvel.exe.old",
                                          "korvel.exe.bad", "korvel.log",       "korvel.log.old",
                                          "settings.txt",   "settings.txt.tmp", "feed.json"};

// Where the root of a Windows path that starts at i ends (past "X:" and its separators, or
// past the two separators of a network path); nothing when none starts there.
std::optional<std::size_t> path_root_end(std::string_view text, std::size_t i) {
  if (i > 0 && (name_byte(text[i - 1]) || is_separator(text[i - 1]) || text[i - 1] == ':')) return std::nullopt;
  std::size_t at = i;
  if (i + 2 < text.size() && ascii_letter(text[i]) && text[i + 1] == ':' && is_separator(text[i + 2])) {
    at = i + 2;
  } else if (i + 1 < text.size() && text[i] == '\\' && text[i + 1] == '\\') {
    at = i;
  } else {
    return std::nullopt;
  }
  while (at < text.size() && is_separator(text[at])) ++at;
  return at;
}

// Punctuation that may open a path in a sentence: it stays with the words.
bool opens_path(char c) { return c == '\'' || c == '(' || c == '['; }

bool word_start(std::string_view text, std::size_t i) {
  return (i == 0 || text[i - 1] == ' ' || ends_path(text[i - 1]) || opens_path(text[i - 1])) && !opens_path(text[i]);
}

// The punctuation that a path's end gives back to the words around it (no name ends with a
// blank or a dot; the others may end one, but alone they name no one).
bool closes_sentence(char c) { return c == ' ' || c == '.' || c == ',' || c == ';' || c == ')' || c == '\''; }

// Where a Windows path whose first part begins at `body` ends: before the first character no
// file name holds, before a drive letter whose colon ended it (C:\a D:\b), and before the
// punctuation of the sentence around it. A path that ends at a blank cannot be told from the
// words after it, so those go with it.
std::size_t path_end(std::string_view text, std::size_t body) {
  std::size_t end = body;
  while (end < text.size() && !ends_path(text[end])) ++end;
  if (end < text.size() && text[end] == ':' && end > body && path_root_end(text, end - 1)) --end;
  while (end > body && closes_sentence(text[end - 1])) --end;
  return end;
}

// Every Windows path, from a drive (D:\a\b\x.log), a network share (\\server\share\x.log) or
// relative (people\anna\x.log, \people\anna\x.log), keeps only its last part, and that only when
// it is a file of the program's own: its folders and any other last part become "~"
// (D:\people\anna\Desktop\korvel.exe is ~\korvel.exe, D:\people\Anna Maria is ~), since any of
// them may be named after the user. A path that the rules above began with "~" lies below the
// home folder and stays.
std::string strip_path_folders(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t body = i;
    const std::optional<std::size_t> root = path_root_end(text, i);
    if (root) {
      body = *root;
    } else if (word_start(text, i)) {
      // A relative path: a word without blanks up to a separator, and a backslash within.
      std::size_t word = i;
      while (word < text.size() && text[word] != ' ' && !is_separator(text[word]) && !ends_path(text[word])) ++word;
      if (word == text.size() || !is_separator(text[word])) {
        ++i;  // a drive may begin after a quote or a bracket
        continue;
      }
      const std::size_t end = path_end(text, i);
      // A path without a backslash (an address, and/or) holds none further on either.
      if (text.substr(i, end - i).find('\\') == std::string_view::npos) {
        i = end;
        continue;
      }
      if (text.substr(i, word - i) == "~") {
        for (i = word; i < text.size() && is_separator(text[i]);) ++i;
        continue;
      }
    } else {
      ++i;
      continue;
    }
    const std::size_t end = path_end(text, body);
    std::size_t last = end;  // the last part
    while (last > body && !is_separator(text[last - 1])) --last;
    std::size_t folders_end = last;  // and the separators before it
    while (folders_end > body && is_separator(text[folders_end - 1])) --folders_end;
    const std::string_view name = text.substr(last, end - last);
    const bool keep_name = name.empty() || own_file_name(name);
    if (folders_end > body || !keep_name) {
      out.append(text.substr(copied, i - copied));
      out.push_back('~');
      copied = keep_name ? folders_end : end;
    }
    i = end;
  }
  out.append(text.substr(copied));
  return out;
}

int hex_digit(char c) {
  if (ascii_digit(c)) return c - '0';
  const char l = ascii_lower(c);
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// The text with its percent escapes decoded, except those of characters no file name holds,
// which would otherwise end the path early.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
      const char c = hi >= 0 && lo >= 0 ? static_cast<char>(hi * 16 + lo) : '\0';
      if (c != '\0' && (!ends_path(c) || c == ':')) {
        out.push_back(c);
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Every file address (file:///D:/a%20b/x.log, file://server/share/x.log, in any letter case) as
// the path it names, decoded (D:/a b/x.log, \\server/share/x.log), so that the rules for paths
// meet its folders.
std::string decode_file_addresses(std::string_view text) {
  constexpr std::string_view SCHEME = "file:";
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i + SCHEME.size() < text.size();) {
    const std::size_t from = i + SCHEME.size();
    const bool address = (i == 0 || !name_byte(text[i - 1])) && equal_folded(text.substr(i, SCHEME.size()), SCHEME) &&
                         (is_separator(text[from]) || ascii_letter(text[from]));
    if (!address) {
      ++i;
      continue;
    }
    // An address holds no blank, but a path written into one may.
    std::size_t end = from;
    while (end < text.size() && (!ends_path(text[end]) || text[end] == ':')) ++end;
    std::string path = percent_decoded(text.substr(from, end - from));
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
      // file://host/...: the local host is no host; any other is a share's server.
      const std::size_t slash = std::min(path.find_first_of("/\\", 2), path.size());
      const std::string_view host = std::string_view(path).substr(2, slash - 2);
      path = host.empty() || equal_folded(host, "localhost") ? path.substr(slash) : "\\\\" + path.substr(2);
    }
    // The drive comes after the path's first slash: /D:/x.
    if (path.size() >= 3 && is_separator(path[0]) && ascii_letter(path[1]) && path[2] == ':') path.erase(0, 1);
    out.append(text.substr(copied, i - copied));
    out.append(path);
    copied = end;
    i = end;
  }
  out.append(text.substr(copied));
  return out;
}

// A module's path as the name of its file alone, scrubbed.
std::string module_name(std::string_view path, const ScrubNames& names) {
  const std::size_t sep = path.find_last_of("/\\");
  return scrub_text(sep == std::string_view::npos ? path : path.substr(sep + 1), names);
}

using Rewrite = std::string (*)(std::string_view, const ScrubNames&);

// The string field of an object, where there is one, rewritten; scrubbed as a text by default.
void scrub_string(json& object, const char* key, const ScrubNames& names,
                  Rewrite rewrite = static_cast<Rewrite>(scrub_text)) {
  if (!object.is_object()) return;
  const auto it = object.find(key);
  if (it != object.end() && it->is_string()) *it = rewrite(it->get_ref<const std::string&>(), names);
}

void scrub_module_path(json& object, const char* key, const ScrubNames& names) {
  scrub_string(object, key, names, module_name);
}

void scrub_all_strings(json& value, const ScrubNames& names) {
  if (value.is_string()) {
    value = scrub_text(value.get_ref<const std::string&>(), names);
  } else if (value.is_structured()) {
    for (json& child : value) scrub_all_strings(child, names);
  }
}

void scrub_stacktrace(json& holder, const ScrubNames& names) {
  if (!holder.is_object()) return;
  const auto trace = holder.find("stacktrace");
  if (trace == holder.end() || !trace->is_object()) return;
  const auto frames = trace->find("frames");
  if (frames != trace->end()) scrub_frames(*frames, names);
}

// The values of an interface that the event format allows as {"values": [...]} or a list.
json* values_of(json& event, const char* key) {
  const auto it = event.find(key);
  if (it == event.end()) return nullptr;
  if (it->is_array()) return &*it;
  if (it->is_object()) {
    const auto values = it->find("values");
    if (values != it->end() && values->is_array()) return &*values;
  }
  return nullptr;
}

}  // namespace

std::string home_folder() {
  if (std::optional<std::string> home = os::env_var("HOME")) return *home;
  if (std::optional<std::string> profile = os::env_var("USERPROFILE")) return *profile;
  return {};
}

bool own_file_name(std::string_view name) {
  if (std::any_of(std::begin(OWN_FILES), std::end(OWN_FILES),
                  [&](std::string_view own) { return equal_folded(name, own); })) {
    return true;
  }
  // A staged update and its download.
  for (const std::string_view ext : {".exe", ".part"}) {
    if (ends_with_folded(name, ext) && version_text(name.substr(0, name.size() - ext.size()))) return true;
  }
  return false;
}

std::string account_name() {
  for (const char* name : {"USERNAME", "USER", "LOGNAME"}) {
    if (std::optional<std::string> account = os::env_var(name)) return *account;
  }
  return {};
}

std::string scrub_text(std::string_view text, const ScrubNames& names) {
  // A replacement can only form a new home folder when the home folder itself holds a "~"; a
  // real text settles in a pass or two. One that is still changing after this many passes is
  // built to defeat the rule and is dropped whole rather than scrubbed for ever.
  constexpr int MAX_PASSES = 16;
  std::string current(text);
  for (int pass = 0; pass < MAX_PASSES; ++pass) {
    std::string next = strip_path_folders(
        replace_account(replace_user_folders(replace_home(decode_file_addresses(current), names.home)), names.account));
    if (next == current) return current;
    current = std::move(next);
  }
  return "~";
}

std::string scrub_text(std::string_view text, std::string_view home) { return scrub_text(text, ScrubNames{std::string(home), {}}); }

void scrub_frames(json& frames, const ScrubNames& names) {
  if (!frames.is_array()) return;
  for (json& frame : frames) {
    for (const char* key : {"filename", "abs_path", "module"}) scrub_string(frame, key, names);
    scrub_module_path(frame, "package", names);
  }
}

void scrub_event(json& event, const ScrubNames& names) {
  if (!event.is_object()) return;
  event.erase("user");
  event.erase("server_name");
  for (const char* key : {"breadcrumbs", "tags", "extra"}) {
    if (event.contains(key)) event[key] = json::object();
  }
  if (const auto contexts = event.find("contexts"); contexts != event.end() && contexts->is_object()) {
    for (auto it = contexts->begin(); it != contexts->end();) {
      it = it.key() == "os" ? std::next(it) : contexts->erase(it);
    }
  }

  if (const auto message = event.find("message"); message != event.end()) {
    if (message->is_string()) {
      *message = scrub_text(message->get_ref<const std::string&>(), names);
    } else {
      scrub_string(*message, "formatted", names);
      scrub_string(*message, "message", names);
    }
  }
  if (const auto logentry = event.find("logentry"); logentry != event.end()) {
    scrub_string(*logentry, "message", names);
    scrub_string(*logentry, "formatted", names);
  }
  if (json* exceptions = values_of(event, "exception")) {
    for (json& e : *exceptions) {
      scrub_string(e, "value", names);
      scrub_string(e, "module", names);
      scrub_stacktrace(e, names);
    }
  }
  if (json* threads = values_of(event, "threads")) {
    for (json& t : *threads) scrub_stacktrace(t, names);
  }
  scrub_stacktrace(event, names);
  // The loaded images carry the full paths of the program and its libraries.
  if (const auto debug_meta = event.find("debug_meta"); debug_meta != event.end()) {
    if (const auto images = debug_meta->find("images"); images != debug_meta->end() && images->is_array()) {
      for (json& image : *images) {
        for (const char* key : {"code_file", "debug_file"}) scrub_module_path(image, key, names);
      }
    }
    scrub_all_strings(*debug_meta, names);
  }
}

void scrub_event_hook(json& event) { scrub_event(event, ScrubNames{home_folder(), account_name()}); }

}  // namespace korvel
