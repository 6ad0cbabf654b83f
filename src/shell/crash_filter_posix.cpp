#include "shell/fatal.h"

namespace korvel {

void install_crash_filter() {}

}  // namespace korvel
