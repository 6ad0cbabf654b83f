// The UI language, chosen once per run, and the lookup of every text the user sees in the
// built-in tables of six languages. Texts are UTF-8 and may hold placeholders in braces
// ("{city}", "{v}", "{n}", ...); the lookup never fills them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

enum class Lang : std::uint8_t {
  En = 0,  // English
  Uk = 1,  // Ukrainian
  Ja = 2,  // Japanese
  Pl = 3,  // Polish
  Es = 4,  // Spanish
  Fr = 5,  // French
};

inline constexpr int LANG_COUNT = 6;

// The six codes in Lang order; the code of a Lang is the pair of letters at twice its number.
// The weather services, the update texts and the `lang` setting all use these codes.
inline constexpr std::string_view LANG_CODES = "enukjaplesfr";

// The Lang whose code equals the text trimmed of white space; only the six codes in exact
// lower case count ("system", "EN" or "en-US" give nothing).
std::optional<Lang> lang_from_code(std::string_view text);

// The two-letter code; a value outside the six reads as English.
std::string_view lang_code(Lang lang);

// The language of a Windows language identifier by its primary language (the low 10 bits),
// so every regional variant maps like its language; any language without texts is English.
Lang lang_from_langid(std::uint16_t langid);

// The choice itself: the first argument that begins with "--lang=" (later ones are never
// looked at), then the setting, each only when it holds a valid code, then the system language.
Lang pick_ui_language(std::span<const std::string> args, std::optional<std::string_view> setting,
                      std::uint16_t system_langid);

// Gathers the process arguments, the `lang` setting and the system's UI language and picks.
Lang choose_ui_language();

// The language of this run: chosen on the first call from any thread, fixed afterwards.
Lang ui_language();

// The text of the key in the language of this run; English where a side table lacks it, the
// key itself when no table has it. Table texts live for the whole run; for an unknown key the
// view is the caller's own key.
std::string_view tr(std::string_view key);

// System seam (i18n_win.cpp, i18n_posix.cpp).

// The user's default UI language as a Windows language identifier. Natively it comes from the
// locale variables, so tests and native runs behave like a Windows of that language.
std::uint16_t system_ui_langid();

// A POSIX locale name ("uk_UA.UTF-8", "fr", "C") as a Windows language identifier of its
// language; a locale without texts, or none, gives English (United States).
std::uint16_t langid_from_locale(std::string_view locale);

// The tables. The main table carries English and Ukrainian; Japanese, Polish, Spanish and
// French each have a side table in a row order of its own, so they are searched by key.

struct TextRow {
  std::string_view key;  // lower-case words joined by dots
  std::string_view en;   // English, the fallback of every side table
  std::string_view uk;   // Ukrainian
};

struct SideRow {
  std::string_view key;
  std::string_view text;
};

struct TextTables {
  std::span<const TextRow> main;
  std::span<const SideRow> ja;
  std::span<const SideRow> pl;
  std::span<const SideRow> es;
  std::span<const SideRow> fr;
};

const TextTables& builtin_text_tables();

// The side table of a language; empty for English and Ukrainian, which live in the main table.
std::span<const SideRow> side_table(const TextTables& tables, Lang lang);

// `tr` over given tables and a given language.
std::string_view tr_in(const TextTables& tables, Lang lang, std::string_view key);

}  // namespace korvel
