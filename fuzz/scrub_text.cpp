// scrub_text on any bytes: the input's first line is the home folder, the rest the text, and
// the account name is the home folder's last part. The output holds neither the home folder
// where it ends a path component nor any user folder segment ("Users", "home", "Documents and
// Settings" between separators, in any letter case), so no user name that follows one can be
// left; nor the account name as a whole name, nor a Windows path that still names a folder.
// And the account name, when a Windows folder may be called so, planted as a folder into the
// paths that reports carry (a download's part file, a folder that cannot be made, a file
// address, a relative path), leaves no letter of its own behind by the rules for paths alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// A name Windows lets a folder have: none of the characters no name may hold, and no blank or
// dot at its end (the system drops those).
bool folder_name(std::string_view s) {
  if (s.empty() || s.back() == ' ' || s.back() == '.') return false;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
  }
  return true;
}

// Every byte but letters, digits and "-._~" as %XX, as a file address writes a path.
std::string percent_encoded(std::string_view s) {
  constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (name_byte(c) && u < 0x80) {
      out.push_back(c);
    } else if (c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(HEX[u >> 4]);
      out.push_back(HEX[u & 15]);
    }
  }
  return out;
}

// The paths a name reached reports in, around the planted name.
struct PlantedForm {
  std::string_view before, after;
  bool encoded;  // a file address: the name percent-encoded
  bool last;     // the name is the path's last part
};
constexpr PlantedForm FORMS[] = {
    {R"(curl: (23) Failure writing output to D:\people\)", R"(\AppData\Local\Korvel\update\1.3.0.part)", false, false},
    {R"(cannot create D:\people\)", "", false, true},
    {"open file:///D:/people/", "/AppData/Local/Korvel/korvel.log failed", true, false},
    {R"(cannot read people\)", R"(\AppData\Local\Korvel\settings.txt: denied)", false, false},
    {R"(C:\Users\)", R"(\AppData\x)", false, false},
};

// The letters, digits and bytes beyond ASCII of the name that the form's own text lacks:
// should one of them come out, part of the name did.
std::string own_letters(std::string_view name, const PlantedForm& form) {
  std::string letters;
  for (const char c : name) {
    if (name_byte(c) && form.before.find(c) == std::string_view::npos && form.after.find(c) == std::string_view::npos) {
      letters.push_back(c);
    }
  }
  return letters;
}

// A last part that is the program's own file, before the punctuation of a sentence, is kept.
bool kept_as_own(std::string_view name) {
  while (!name.empty() && std::strchr(" .,;)'", name.back()) != nullptr) name.remove_suffix(1);
  return korvel::own_file_name(name);
}

void check_planted(std::string_view name) {
  if (!folder_name(name)) return;
  for (const PlantedForm& form : FORMS) {
    if (form.last && kept_as_own(name)) continue;
    const std::string letters = own_letters(name, form);
    if (letters.empty()) continue;
    const std::string text =
        std::string(form.before) + (form.encoded ? percent_encoded(name) : std::string(name)) + std::string(form.after);
    if (korvel::scrub_text(text, korvel::ScrubNames{}).find_first_of(letters) != std::string::npos) std::abort();
  }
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
  check_planted(account);
  return 0;
}
