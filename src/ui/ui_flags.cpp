/*
 * Keeps one UiFlags per thread and notes the display state there.
 */
#include "ui/ui_flags.h"

namespace korvel {

UiFlags& ui_flags() {
  thread_local UiFlags flags;
  return flags;
}

void on_display_state(std::uint32_t state) { ui_flags().display_off = state == 0; }

}  // namespace korvel
