// scrub_text on any bytes: the input's first line is the home folder, the rest the text. The
// output holds neither the home folder where it ends a path component nor any user folder
// segment ("Users", "home", "Documents and Settings" between separators, in any letter case),
// so no user name that follows one can be left.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line = input.find('\n');
  const std::string_view home = line == std::string_view::npos ? std::string_view() : input.substr(0, line);
  const std::string_view text = line == std::string_view::npos ? input : input.substr(line + 1);
  const std::string out = korvel::scrub_text(text, home);
  if (has_user_folder_segment(out) || has_home(out, home) || out.size() > text.size()) std::abort();
  return 0;
}
