// The built-in translation data, one source file per table; builtin_text_tables() (i18n.h)
// gathers them. Every text is UTF-8 and a single line.
#pragma once

#include <span>

#include "core/i18n.h"

namespace korvel {

std::span<const TextRow> main_text_rows();  // i18n_tables.cpp
std::span<const SideRow> ja_text_rows();    // i18n_ja.cpp
std::span<const SideRow> pl_text_rows();    // i18n_pl.cpp
std::span<const SideRow> es_text_rows();    // i18n_es.cpp
std::span<const SideRow> fr_text_rows();    // i18n_fr.cpp

}  // namespace korvel
