// settings.txt as another program, a broken disk or a hostile user leaves it: any bytes read as
// text of whole UTF-8 lines, and a key set in them reads back as set, keeps every other line
// and leaves each line of the file as it stood or gone with its key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const korvel::SettingsText read = korvel::settings_text_of(bytes);
  if (!korvel::utf8_valid(read.text)) std::abort();
  if (!read.text.empty() && read.text.back() != '\n') std::abort();
  if (read.text.find('\r') != std::string::npos) std::abort();
  // NUL bytes, as a power cut leaves them, are never text to keep.
  if (read.text.find('\0') != std::string::npos) std::abort();
  const auto& bad = read.bad_line_keys;
  if (std::adjacent_find(bad.begin(), bad.end(), std::greater_equal<>()) != bad.end()) std::abort();
  for (const std::string& key : read.unread_keys) {
    if (korvel::settings_text_get(read.text, key)) std::abort();  // a key with a readable line is read
    if (!std::binary_search(bad.begin(), bad.end(), key)) std::abort();
  }
  // The readers' text holds whole lines only, so the store's line reader numbers them one by one.
  std::size_t lines = 0;
  korvel::SettingsLines reader(read.text);
  while (const auto line = reader.next()) {
    if (line->number != ++lines || line->blank() || !line->utf8()) std::abort();
  }
  // A writer's edit of the same text, as settings_read_for_write hands it on.
  const std::string set = korvel::settings_text_set(read.text, "snow", "icy");
  if (korvel::settings_text_get(set, "snow") != "icy") std::abort();
  const std::string removed = korvel::settings_text_remove(set, "snow");
  if (korvel::settings_text_get(removed, "snow")) std::abort();
  if (korvel::settings_text_remove(read.text, "snow") != removed) std::abort();
  return 0;
}
