#include "core/i18n.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "core/command_line.h"
#include "core/text.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

constexpr std::uint16_t LANGID_EN_US = 0x0409;

TEST(LangFromCode, OnlyTheSixExactCodes) {
  const std::pair<const char*, std::optional<Lang>> cases[] = {
      {"en", Lang::En},     {"uk", Lang::Uk},       {"ja", Lang::Ja},       {"pl", Lang::Pl},
      {"es", Lang::Es},     {"fr", Lang::Fr},       {" fr ", Lang::Fr},     {"\tja\n", Lang::Ja},
      {"EN", std::nullopt}, {"en-US", std::nullopt}, {"system", std::nullopt}, {"", std::nullopt},
      {"e", std::nullopt},  {"de", std::nullopt},   {"kj", std::nullopt},   {"enuk", std::nullopt},
  };
  for (const auto& [text, lang] : cases) EXPECT_EQ(lang_from_code(text), lang) << '"' << text << '"';
}

TEST(LangCode, PairsAtTwiceTheNumber) {
  const char* codes[] = {"en", "uk", "ja", "pl", "es", "fr"};
  for (int i = 0; i < LANG_COUNT; ++i) {
    const Lang lang = static_cast<Lang>(i);
    EXPECT_EQ(lang_code(lang), codes[i]);
    EXPECT_EQ(lang_from_code(lang_code(lang)), lang);
  }
  EXPECT_EQ(lang_code(static_cast<Lang>(9)), "en");
}

TEST(LangFromLangid, PrimaryLanguageDecides) {
  const std::pair<std::uint16_t, Lang> cases[] = {
      {0x0409, Lang::En}, {0x0809, Lang::En}, {0x0c0a, Lang::Es}, {0x080a, Lang::Es},
      {0x000a, Lang::Es}, {0x040c, Lang::Fr}, {0x0c0c, Lang::Fr}, {0x0411, Lang::Ja},
      {0x0415, Lang::Pl}, {0x0422, Lang::Uk}, {0x0407, Lang::En}, {0x0416, Lang::En},
      {0x0804, Lang::En}, {0x0419, Lang::En}, {0x0000, Lang::En}, {0xffff, Lang::En},
  };
  for (const auto& [langid, lang] : cases) {
    EXPECT_EQ(lang_from_langid(langid), lang) << fmt::format("0x{:04x}", langid);
  }
}

TEST(LangidFromLocale, LanguagePartOfTheLocale) {
  const std::pair<const char*, Lang> cases[] = {
      {"uk_UA.UTF-8", Lang::Uk}, {"ja_JP.eucJP", Lang::Ja}, {"pl_PL", Lang::Pl},
      {"es_MX.UTF-8", Lang::Es}, {"fr", Lang::Fr},          {"fr_CA@euro", Lang::Fr},
      {"de_DE.UTF-8", Lang::En}, {"C", Lang::En},           {"POSIX", Lang::En},
      {"", Lang::En},            {"ukr", Lang::En},         {"en_GB.UTF-8", Lang::En},
  };
  for (const auto& [locale, lang] : cases) {
    EXPECT_EQ(lang_from_langid(langid_from_locale(locale)), lang) << locale;
  }
  EXPECT_EQ(langid_from_locale("C"), LANGID_EN_US);
}

struct PickCase {
  std::vector<std::string> args;
  std::optional<std::string> setting;
  std::uint16_t langid;
  Lang want;
};

TEST(PickUiLanguage, CommandLineThenSettingThenSystem) {
  const PickCase cases[] = {
      // The argument wins over the setting and the system.
      {{"korvel.exe", "--lang=ja"}, "pl", 0x0422, Lang::Ja},
      {{"korvel.exe", "--lang=fr"}, "uk", LANGID_EN_US, Lang::Fr},
      // An argument that holds no valid code falls through to the setting.
      {{"korvel.exe", "--lang=JA"}, "pl", LANGID_EN_US, Lang::Pl},
      {{"korvel.exe", "--lang="}, "pl", LANGID_EN_US, Lang::Pl},
      {{"korvel.exe", "--lang=ja-JP"}, std::nullopt, 0x040c, Lang::Fr},
      // Spaces around the code, passed as one argument, are trimmed.
      {{"korvel.exe", "--lang= ja "}, "pl", LANGID_EN_US, Lang::Ja},
      // Only the first "--lang=" is looked at.
      {{"korvel.exe", "--lang=xx", "--lang=pl"}, "fr", LANGID_EN_US, Lang::Fr},
      {{"korvel.exe", "--lang=xx", "--lang=pl"}, std::nullopt, 0x0411, Lang::Ja},
      {{"korvel.exe", "--lang=es", "--lang=pl"}, "fr", LANGID_EN_US, Lang::Es},
      // The program path is scanned like any argument.
      {{"--lang=uk"}, "fr", LANGID_EN_US, Lang::Uk},
      // Arguments that merely resemble it do not count.
      {{"korvel.exe", "--language=ja", "-lang=ja", "--lang"}, "es", LANGID_EN_US, Lang::Es},
      // "system", an unknown code or no setting leave it to Windows.
      {{"korvel.exe"}, "system", 0x080a, Lang::Es},
      {{"korvel.exe"}, "de", 0x0422, Lang::Uk},
      {{"korvel.exe"}, "  ", 0x0415, Lang::Pl},
      {{"korvel.exe"}, " uk ", LANGID_EN_US, Lang::Uk},
      {{}, std::nullopt, 0x0407, Lang::En},
      {{}, std::nullopt, 0x0416, Lang::En},
      {{}, std::nullopt, 0x0804, Lang::En},
      {{}, std::nullopt, 0x0422, Lang::Uk},
  };
  for (const PickCase& c : cases) {
    const std::optional<std::string_view> setting =
        c.setting ? std::optional<std::string_view>(*c.setting) : std::nullopt;
    EXPECT_EQ(pick_ui_language(c.args, setting, c.langid), c.want)
        << fmt::format("args {} setting {} langid 0x{:04x}", fmt::join(c.args, " "),
                       c.setting.value_or("(none)"), c.langid);
  }
}

TEST(ChooseUiLanguage, ReadsTheLangSetting) {
  const test::ScopedDataDir dir;
  test::write_all(dir.base() / "Korvel" / "settings.txt", "lang=pl\n");
  // The test runner passes no "--lang=", so the setting decides.
  EXPECT_EQ(choose_ui_language(), Lang::Pl);
  test::write_all(dir.base() / "Korvel" / "settings.txt", "lang=system\n");
  EXPECT_EQ(choose_ui_language(), lang_from_langid(system_ui_langid()));
}

TEST(ProcessArgs, ProgramPathFirst) {
  const std::vector<std::string> args = process_args();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("test_core"), std::string::npos) << args[0];
}

TEST(UiLanguage, OneValueForEveryThread) {
  std::vector<Lang> seen(16, static_cast<Lang>(0xff));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = ui_language(); });
  }
  for (std::thread& t : threads) t.join();
  for (const Lang lang : seen) EXPECT_EQ(lang, seen[0]);
  EXPECT_LT(static_cast<int>(seen[0]), LANG_COUNT);
  EXPECT_EQ(ui_language(), seen[0]);
}

// Small tables of their own, so the lookup rules are seen apart from the built-in data.
constexpr TextRow FIXTURE_MAIN[] = {
    {"a.one", "One", "Один"},
    {"a.two", "Two", "Два"},
    {"upd.x", "Korvel {v} is here", "Korvel {v} тут"},
};
constexpr SideRow FIXTURE_PL[] = {{"upd.x", "Korvel {v} jest"}, {"a.two", "Dwa"}, {"a.one", "Jeden"}};
constexpr SideRow FIXTURE_FR[] = {{"a.two", "Deux"}};
// A side row whose key the main table lacks is never reached.
constexpr SideRow FIXTURE_JA[] = {{"b.only", "のみ"}};

TextTables fixture_tables() { return {FIXTURE_MAIN, FIXTURE_JA, FIXTURE_PL, {}, FIXTURE_FR}; }

TEST(TrIn, Fallbacks) {
  const TextTables t = fixture_tables();
  EXPECT_EQ(tr_in(t, Lang::En, "a.two"), "Two");
  EXPECT_EQ(tr_in(t, Lang::Uk, "a.two"), "Два");
  // The Polish rows stand in another order than the main table's.
  EXPECT_EQ(tr_in(t, Lang::Pl, "a.one"), "Jeden");
  EXPECT_EQ(tr_in(t, Lang::Pl, "a.two"), "Dwa");
  EXPECT_EQ(tr_in(t, Lang::Fr, "a.two"), "Deux");
  // Missing from the side table: English.
  EXPECT_EQ(tr_in(t, Lang::Fr, "a.one"), "One");
  EXPECT_EQ(tr_in(t, Lang::Es, "a.one"), "One");
  EXPECT_EQ(tr_in(t, Lang::Ja, "a.one"), "One");
  // Missing from the main table: the key itself, in every language.
  for (int i = 0; i < LANG_COUNT; ++i) {
    EXPECT_EQ(tr_in(t, static_cast<Lang>(i), "b.only"), "b.only");
    EXPECT_EQ(tr_in(t, static_cast<Lang>(i), "a.on"), "a.on");
    EXPECT_EQ(tr_in(t, static_cast<Lang>(i), "a.one "), "a.one ");
  }
  // Placeholders are left for the caller.
  EXPECT_EQ(tr_in(t, Lang::Uk, "upd.x"), "Korvel {v} тут");
  EXPECT_EQ(tr_in(t, Lang::Pl, "upd.x"), "Korvel {v} jest");
}

TEST(Tr, LooksUpInTheLanguageOfTheRun) {
  EXPECT_EQ(tr("no.such.key"), "no.such.key");
  EXPECT_EQ(tr("upd.latest"), tr_in(builtin_text_tables(), ui_language(), "upd.latest"));
  EXPECT_NE(tr("upd.latest").find("{v}"), std::string_view::npos);
}

// Each key with its English text, one "key TAB text" line each.
std::vector<std::pair<std::string, std::string>> expected_english() {
  const std::string text = test::read_all(std::filesystem::path(KORVEL_TEST_DATA) / "i18n_english.tsv");
  std::vector<std::pair<std::string, std::string>> rows;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return rows;
}

TEST(BuiltinTable, EveryKeyWithItsEnglishText) {
  const auto expected = expected_english();
  ASSERT_FALSE(expected.empty()) << "tests/data/i18n_english.tsv unreadable";
  const auto main = builtin_text_tables().main;
  ASSERT_EQ(main.size(), expected.size());
  for (std::size_t i = 0; i < main.size(); ++i) {
    EXPECT_EQ(main[i].key, expected[i].first);
    EXPECT_EQ(main[i].en, expected[i].second) << main[i].key;
  }
  std::set<std::string_view> keys;
  for (const TextRow& r : main) EXPECT_TRUE(keys.insert(r.key).second) << "twice: " << r.key;
}

// The placeholders of a text, sorted, with their repeats.
std::vector<std::string> placeholders(std::string_view text) {
  static const std::regex brace(R"(\{[a-z]+\})");
  std::vector<std::string> found;
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), brace); it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// What a translation of an English text must keep: its placeholders, the product word, the
// typographic characters, a single line, and nothing the English lacks in braces.
void expect_fit_translation(std::string_view key, std::string_view en, std::string_view text,
                            Lang lang) {
  const std::string where = fmt::format("{} in {}", key, lang_code(lang));
  EXPECT_FALSE(trim_ws(text).empty()) << where;
  EXPECT_TRUE(utf8_valid(text)) << where;
  EXPECT_EQ(trim_ws(text).size(), text.size()) << where << ": white space at an end";
  EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos) << where;
  EXPECT_EQ(placeholders(text), placeholders(en)) << where << ": " << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '{'), std::count(en.begin(), en.end(), '{'))
      << where << ": " << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '}'), std::count(en.begin(), en.end(), '}'))
      << where << ": " << text;
  for (std::string_view kept : {"Korvel", "…", "©", "·", "Windows", "MET Norway", "CC BY 4.0",
                                "OpenStreetMap"}) {
    if (en.find(kept) != std::string_view::npos) {
      EXPECT_NE(text.find(kept), std::string_view::npos) << where << " lacks " << kept << ": " << text;
    }
  }
  // Translations quote and elide with typographic characters only.
  EXPECT_EQ(text.find_first_of("'\""), std::string_view::npos) << where << ": " << text;
  EXPECT_EQ(text.find("..."), std::string_view::npos) << where << ": " << text;
}

TEST(BuiltinTable, UkrainianForEveryKey) {
  for (const TextRow& r : builtin_text_tables().main) {
    EXPECT_FALSE(r.en.empty()) << r.key;
    expect_fit_translation(r.key, r.en, r.uk, Lang::Uk);
    EXPECT_NE(r.uk, r.en) << r.key << ": Ukrainian copies the English";
  }
}

// Side-table texts that may equal the English one: words the language spells as English
// does, each reviewed; an entry is a language and a key.
const std::set<std::pair<Lang, std::string_view>> SAME_AS_ENGLISH_OK = {
    {Lang::Es, "set.general"},  // the tab name Windows itself uses in Spanish
};

constexpr Lang SIDE_LANGS[] = {Lang::Ja, Lang::Pl, Lang::Es, Lang::Fr};

TEST(BuiltinTable, EverySideTableHasEveryKeyOnce) {
  const TextTables& t = builtin_text_tables();
  std::vector<std::string_view> main_keys;
  for (const TextRow& r : t.main) main_keys.push_back(r.key);
  for (const Lang lang : SIDE_LANGS) {
    const auto side = side_table(t, lang);
    std::vector<std::string_view> keys;
    for (const SideRow& s : side) keys.push_back(s.key);
    // Its own order, so a lookup by row number would show the wrong texts.
    EXPECT_NE(keys, main_keys) << lang_code(lang);
    std::multiset<std::string_view> have(keys.begin(), keys.end());
    for (const std::string_view key : main_keys) {
      EXPECT_EQ(have.count(key), 1u) << key << " in " << lang_code(lang);
    }
    for (const std::string_view key : keys) {
      EXPECT_NE(std::find(main_keys.begin(), main_keys.end(), key), main_keys.end())
          << lang_code(lang) << " has a key the main table lacks: " << key;
    }
  }
}

TEST(BuiltinTable, EverySideTextIsATranslation) {
  const TextTables& t = builtin_text_tables();
  for (const Lang lang : SIDE_LANGS) {
    std::map<std::string_view, std::string_view> side;
    for (const SideRow& s : side_table(t, lang)) side.emplace(s.key, s.text);
    for (const TextRow& r : t.main) {
      const auto it = side.find(r.key);
      if (it == side.end()) continue;  // reported by the test above
      EXPECT_EQ(tr_in(t, lang, r.key), it->second) << r.key;
      expect_fit_translation(r.key, r.en, it->second, lang);
      if (!SAME_AS_ENGLISH_OK.contains({lang, r.key})) {
        EXPECT_NE(it->second, r.en) << r.key << " in " << lang_code(lang) << " copies the English";
      }
      EXPECT_NE(it->second, r.uk) << r.key << " in " << lang_code(lang) << " copies the Ukrainian";
    }
  }
}

// Each language keeps its own quotation marks, so a text pasted from another table shows.
TEST(BuiltinTable, QuotationMarksOfEachLanguage) {
  const TextTables& t = builtin_text_tables();
  struct Marks {
    Lang lang;
    std::string_view allowed;  // the marks this language quotes with
  };
  const Marks marks[] = {
      {Lang::Uk, "«»"}, {Lang::Ja, "「」"}, {Lang::Pl, "„”"}, {Lang::Es, "«»"}, {Lang::Fr, "«»"},
  };
  const std::string_view all_marks[] = {"«", "»", "「", "」", "„", "”", "“"};
  for (const Marks& m : marks) {
    for (const TextRow& r : t.main) {
      const std::string_view text = tr_in(t, m.lang, r.key);
      for (const std::string_view mark : all_marks) {
        if (m.allowed.find(mark) == std::string_view::npos) {
          EXPECT_EQ(text.find(mark), std::string_view::npos)
              << r.key << " in " << lang_code(m.lang) << " uses " << mark << ": " << text;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvel
