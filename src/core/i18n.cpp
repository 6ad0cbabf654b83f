#include "core/i18n.h"

#include "core/command_line.h"
#include "core/i18n_es.h"
#include "core/i18n_fr.h"
#include "core/i18n_ja.h"
#include "core/i18n_pl.h"
#include "core/i18n_tables.h"
#include "core/settings.h"
#include "core/text.h"

namespace korvel {
namespace {

constexpr std::string_view LANG_ARG = "--lang=";

// The low 10 bits of a Windows language identifier name the language, the rest its region.
constexpr std::uint16_t PRIMARY_LANG_MASK = 0x3ff;

struct PrimaryLang {
  std::uint16_t primary;  // Windows primary language identifier
  Lang lang;
};

constexpr PrimaryLang PRIMARY_LANGS[] = {
    {0x0a, Lang::Es}, {0x0c, Lang::Fr}, {0x11, Lang::Ja}, {0x15, Lang::Pl}, {0x22, Lang::Uk},
};

// en-US: what a locale without texts of its own reads as.
constexpr std::uint16_t LANGID_ENGLISH_US = 0x0409;

// SUBLANG_DEFAULT in the region bits, so a bare language reads like its main variant.
constexpr std::uint16_t SUBLANG_DEFAULT_BITS = 0x0400;

}  // namespace

std::optional<Lang> lang_from_code(std::string_view text) {
  const std::string_view code = trim_ws(text);
  if (code.size() != 2) return std::nullopt;
  for (int i = 0; i < LANG_COUNT; ++i) {
    if (LANG_CODES.substr(static_cast<std::size_t>(i) * 2, 2) == code) return static_cast<Lang>(i);
  }
  return std::nullopt;
}

std::string_view lang_code(Lang lang) {
  const auto i = static_cast<std::size_t>(lang);
  return i < static_cast<std::size_t>(LANG_COUNT) ? LANG_CODES.substr(i * 2, 2) : LANG_CODES.substr(0, 2);
}

Lang lang_from_langid(std::uint16_t langid) {
  const std::uint16_t primary = langid & PRIMARY_LANG_MASK;
  for (const PrimaryLang& p : PRIMARY_LANGS) {
    if (p.primary == primary) return p.lang;
  }
  return Lang::En;
}

std::uint16_t langid_from_locale(std::string_view locale) {
  // The language is the part before the territory, the codeset and the modifier.
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@-"));
  for (const PrimaryLang& p : PRIMARY_LANGS) {
    if (language == lang_code(p.lang)) return SUBLANG_DEFAULT_BITS | p.primary;
  }
  return LANGID_ENGLISH_US;
}

Lang pick_ui_language(std::span<const std::string> args, std::optional<std::string_view> setting,
                      std::uint16_t system_langid) {
  for (const std::string& arg : args) {
    if (arg.starts_with(LANG_ARG)) {
      if (auto lang = lang_from_code(std::string_view(arg).substr(LANG_ARG.size()))) return *lang;
      break;  // only the first "--lang=" counts, valid or not
    }
  }
  if (setting) {
    if (auto lang = lang_from_code(*setting)) return *lang;
  }
  return lang_from_langid(system_langid);
}

Lang choose_ui_language() {
  const std::vector<std::string> args = process_args();
  const std::optional<std::string> setting = settings_get("lang");
  if (setting && *setting != "system" && !lang_from_code(*setting)) log_bad_setting("settings", "lang", *setting, "system");
  return pick_ui_language(args, setting, system_ui_langid());
}

Lang ui_language() {
  // A function-local static is initialised exactly once; concurrent first callers wait for it.
  static const Lang chosen = choose_ui_language();
  return chosen;
}

const TextTables& builtin_text_tables() {
  static const TextTables tables{main_text_rows(), ja_text_rows(), pl_text_rows(), es_text_rows(),
                                 fr_text_rows()};
  return tables;
}

std::span<const SideRow> side_table(const TextTables& tables, Lang lang) {
  switch (lang) {
    case Lang::Ja: return tables.ja;
    case Lang::Pl: return tables.pl;
    case Lang::Es: return tables.es;
    case Lang::Fr: return tables.fr;
    case Lang::En:
    case Lang::Uk: break;
  }
  return {};
}

std::string_view tr_in(const TextTables& tables, Lang lang, std::string_view key) {
  const TextRow* row = nullptr;
  for (const TextRow& r : tables.main) {
    if (r.key == key) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) return key;
  if (lang == Lang::Uk) return row->uk;
  for (const SideRow& s : side_table(tables, lang)) {
    if (s.key == key) return s.text;
  }
  return row->en;
}

std::string_view tr(std::string_view key) {
  return tr_in(builtin_text_tables(), ui_language(), key);
}

}  // namespace korvel
