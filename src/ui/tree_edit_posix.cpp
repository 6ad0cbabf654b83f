#include "ui/tree_edit.h"

namespace korvel {

// No tray window exists natively.
TrayPoster platform_tray_poster() { return nullptr; }

}  // namespace korvel
