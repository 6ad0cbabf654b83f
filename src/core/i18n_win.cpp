/*
 * Asks Windows for the user's display language, not the regional format.
 */
#include <windows.h>

#include "core/i18n.h"

namespace korvel {

std::uint16_t system_ui_langid() { return GetUserDefaultUILanguage(); }

}  // namespace korvel
