// Crash reports: whether they are on, the client's start and close, the test report, and the
// message and fatal-error captures the rest of the program calls.
#pragma once

#include <string_view>

namespace korvel {

// Off exactly when some line of the settings text, trimmed, is "reports=0" (blanks around the
// equals sign make the line not count).
bool reports_enabled_in(std::string_view settings_text);

// reports_enabled_in of settings.txt, read without the settings lock; a missing, unreadable or
// non-UTF-8 file means on. The choice is made once per start.
bool reports_enabled();

}  // namespace korvel
