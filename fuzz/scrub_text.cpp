// scrub_text on any bytes: the input's first line is the home folder, the rest the text, and
// the account name is the home folder's last part. The output holds neither the home folder
// where it ends a path component nor any user folder segment ("Users", "home", "Documents and
// Settings" between separators, in any letter case), so no user name that follows one can be
// left; nor the account name as a whole name, nor a Windows path that still names a folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reports/scrub.h"

namespace {

bool separator(char c) { return c == '/' || c == '\\'; }

bool ends_name(char c) {
  const auto u = static_cast<unsigned char>(c);
  return separator(c) || c == '"' || c == '\'' || c == ':' || u < 0x20 || u == 0x7f;
}

// A run of separators, a user folder's name in any letter case and a separator: what a user
// name would follow (C:\Users\, C:\\Users\\, /home/, Z:\home\, \Documents and Settings\).
bool has_user_folder_segment(std::string_view s) {
  constexpr std::string_view FOLDERS[] = {"users", "home", "documents and settings"};
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!separator(s[i])) continue;
    for (const std::string_view folder : FOLDERS) {
      if (i + 1 + folder.size() >= s.size() || !separator(s[i + 1 + folder.size()])) continue;
      bool match = true;
      for (std::size_t k = 0; k < folder.size(); ++k) {
        char c = s[i + 1 + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        match = match && c == folder[k];
      }
      if (match) return true;
    }
  }
  return false;
}

bool has_home(std::string_view s, std::string_view home) {
  while (home.size() > 1 && separator(home.back())) home.remove_suffix(1);
  if (home.size() < 2) return false;
  for (std::size_t at = s.find(home); at != std::string_view::npos; at = s.find(home, at + 1)) {
    const std::size_t after = at + home.size();
    if (after == s.size() || ends_name(s[after])) return true;
  }
  return false;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool name_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (lower(c) >= 'a' && lower(c) <= 'z') || (c >= '0' && c <= '9') || u >= 0x80;
}

bool has_account(std::string_view s, std::string_view account) {
  if (account.size() < 2) return false;
  for (std::size_t i = 0; i + account.size() <= s.size(); ++i) {
    if (i > 0 && name_byte(s[i - 1])) continue;
    if (i + account.size() < s.size() && name_byte(s[i + account.size()])) continue;
    bool match = true;
    for (std::size_t k = 0; k < account.size() && match; ++k) match = lower(s[i + k]) == lower(account[k]);
    if (match) return true;
  }
  return false;
}

bool ends_path(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == '"' || c == '\'' || c == ':' || c == '<' || c == '>' || c == '|' || c == '*' || c == '?' || u < 0x20 ||
         u == 0x7f;
}

// A drive path (X:\...) at a word's start with a folder: a name, then a separator, then more.
bool has_drive_folder(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (i > 0 && (name_byte(s[i - 1]) || separator(s[i - 1]) || s[i - 1] == ':')) continue;
    if (!(lower(s[i]) >= 'a' && lower(s[i]) <= 'z') || s[i + 1] != ':' || !separator(s[i + 2])) continue;
    std::size_t at = i + 2;
    while (at < s.size() && separator(s[at])) ++at;
    bool named = false;
    for (; at < s.size() && !ends_path(s[at]); ++at) {
      if (!separator(s[at])) {
        named = true;
      } else if (named) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line = input.find('\n');
  const std::string_view home = line == std::string_view::npos ? std::string_view() : input.substr(0, line);
  const std::string_view text = line == std::string_view::npos ? input : input.substr(line + 1);
  const std::size_t last = home.find_last_of("/\\");
  const std::string_view account = last == std::string_view::npos ? home : home.substr(last + 1);
  const std::string out = korvel::scrub_text(text, korvel::ScrubNames{std::string(home), std::string(account)});
  if (has_user_folder_segment(out) || has_home(out, home) || has_account(out, account) || has_drive_folder(out) ||
      out.size() > text.size()) {
    std::abort();
  }
  return 0;
}
