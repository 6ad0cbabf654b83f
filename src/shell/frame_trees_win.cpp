/*
 * Forwards each tree edit request to a single call and keeps no state of its own.
 */
#include "shell/frame_trees_win.h"

#include <windows.h>

#include "core/window_queries_win.h"
#include "ui/settings_window_win.h"

namespace korvel {

bool SystemTreeEdit::escape_down() { return key_down(VK_ESCAPE); }

void SystemTreeEdit::end_menu() { EndMenu(); }

// The qualified name reaches the free function; without it the method would call itself without
// end.
void SystemTreeEdit::settings_refresh() { korvel::settings_refresh(); }

bool SystemTreeEdit::animations_off() { return client_animations_off(); }

}  // namespace korvel
