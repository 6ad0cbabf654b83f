// Japanese texts: not written yet, so every key shows its English text.
#include "core/i18n_tables.h"

namespace korvel {

std::span<const SideRow> ja_text_rows() { return {}; }

}  // namespace korvel
