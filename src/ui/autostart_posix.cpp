// The native build serves the tests only and has no Run key.
#include "ui/autostart.h"

namespace korvel {

void carry_over_autostart() {}
void set_autostart(bool) {}
bool autostart_enabled() { return false; }

}  // namespace korvel
