// The Japanese side table of the built-in texts; builtin_text_tables() (i18n.h) gathers it.
#pragma once

#include <span>

#include "core/i18n.h"

namespace korvel {

std::span<const SideRow> ja_text_rows();

}  // namespace korvel
