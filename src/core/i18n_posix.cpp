#include "core/i18n.h"
#include "core/os.h"

namespace korvel {

std::uint16_t system_ui_langid() {
  // The variables that decide the message language, in the order the C library reads them.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto value = os::env_var(name);
    if (value && !value->empty()) return langid_from_locale(*value);
  }
  return langid_from_locale("");
}

}  // namespace korvel
