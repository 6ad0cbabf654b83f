#include "reports/reports.h"

#include "core/settings.h"
#include "core/text.h"

namespace korvel {

bool reports_enabled_in(std::string_view settings_text) {
  while (!settings_text.empty()) {
    const std::size_t end = settings_text.find('\n');
    if (trim_ws(settings_text.substr(0, end)) == "reports=0") return false;
    if (end == std::string_view::npos) break;
    settings_text.remove_prefix(end + 1);
  }
  return true;
}

bool reports_enabled() { return reports_enabled_in(settings_read()); }

}  // namespace korvel
