// The main table of the built-in texts (English and Ukrainian); the side tables have headers
// of their own (i18n_ja.h, i18n_pl.h, i18n_es.h, i18n_fr.h) and builtin_text_tables() (i18n.h)
// gathers them all. Every text is UTF-8 and a single line.
#pragma once

#include <span>

#include "core/i18n.h"

namespace korvel {

std::span<const TextRow> main_text_rows();

}  // namespace korvel
