#include "core/settings.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/os.h"
#include "support/file_links.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#endif

namespace korvel {
namespace {

struct GetCase {
  const char* text;
  const char* key;
  std::optional<std::string> value;
};

TEST(SettingsTextGet, Cases) {
  const GetCase cases[] = {
      {"  snow \t=  fresh  \n", "snow", "fresh"},
      {"Snow=fresh\n", "snow", std::nullopt},
      {"city=a=b = c\n", "city", "a=b = c"},
      {"snow=one\nsnow=two\n", "snow", "one"},
      {"no equals here\nsnow=x\n", "no equals here", std::nullopt},
      {"tree_h=0.3\ntree=1\n", "tree", "1"},
      {"tree_h=0.3\n", "tree", std::nullopt},
      {"auto=\n", "auto", ""},
      {"lang=uk\r\nsnow=icy\r\n", "lang", "uk"},
      // Line ends as old Mac editors write them, and one of each kind in a row.
      {"lang=uk\rsnow=icy\r", "snow", "icy"},
      {"a=1\r\n\rb=2\n\r\nsnow=wet_sticky", "snow", "wet_sticky"},
      {"snow=icy\rlang=uk\r", "snow", "icy"},
      {"snow=last", "snow", "last"},
      {"", "snow", std::nullopt},
  };
  for (const GetCase& c : cases) {
    EXPECT_EQ(settings_text_get(c.text, c.key), c.value) << c.text;
    // The one-pass reader of several keys gives each key the same value, also a key asked twice.
    const std::string_view keys[] = {c.key, "snowing", c.key};
    const auto each = settings_text_get_each(c.text, keys);
    ASSERT_EQ(each.size(), 3u);
    EXPECT_EQ(each[0], c.value) << c.text;
    EXPECT_EQ(each[1], settings_text_get(c.text, "snowing")) << c.text;
    EXPECT_EQ(each[2], c.value) << c.text;
  }
}

struct EditCase {
  const char* text;
  const char* key;
  std::optional<const char*> value;  // nothing: remove
  const char* result;
};

TEST(SettingsTextEditors, Cases) {
  const EditCase cases[] = {
      {"", "snow", "icy", "snow=icy\n"},
      {"a=1\nsnow=x\nb=2\n", "snow", "icy", "a=1\nb=2\nsnow=icy\n"},
      {"snow=1\n\n  \nsnow=2\nkeep\n", "snow", "3", "keep\nsnow=3\n"},
      {"a=1\r\nb=2\r\n", "c", "3", "a=1\nb=2\nc=3\n"},
      {"a=1\rb=2\r", "c", "3", "a=1\nb=2\nc=3\n"},
      {"c=0\ra=1\r\r", "c", std::nullopt, "a=1\n"},
      {"  a = 1  \n", "b", "2", "  a = 1  \nb=2\n"},
      {"tree=1\ntree_h=0.3\n", "tree", "0", "tree_h=0.3\ntree=0\n"},
      {"x=1", "y", "2", "x=1\ny=2\n"},
      {"snow=icy\n", "snow", std::nullopt, ""},
      {"a=1\n\nb=2", "zzz", std::nullopt, "a=1\nb=2\n"},
      {"a=1\nsnow=x\nsnow=y\n", "snow", std::nullopt, "a=1\n"},
      {"\n\n", "k", std::nullopt, ""},
  };
  for (const EditCase& c : cases) {
    const std::string out = c.value ? settings_text_set(c.text, c.key, *c.value) : settings_text_remove(c.text, c.key);
    EXPECT_EQ(out, c.result) << c.text << " / " << c.key;
    if (!c.value) {
      const std::string_view keys[] = {c.key};
      EXPECT_EQ(settings_text_remove_each(c.text, keys), c.result) << c.text << " / " << c.key;
    }
  }
  // Several keys at once drop the same lines as one removal after another.
  const std::string text = "tree=1\nsnow=x\n\ntree_h=0.3\n  tree = 0\nkeep\ntree_hx=1\n";
  const std::string_view keys[] = {"tree_h", "tree", "gone"};
  EXPECT_EQ(settings_text_remove_each(text, keys),
            settings_text_remove(settings_text_remove(settings_text_remove(text, "tree_h"), "tree"), "gone"));
  EXPECT_EQ(settings_text_remove_each(text, keys), "snow=x\nkeep\ntree_hx=1\n");
}

class SettingsFile : public ::testing::Test {
 protected:
  test::ScopedDataDir dir_;
  std::filesystem::path file() const { return dir_.base() / "Korvel" / "settings.txt"; }
};

TEST_F(SettingsFile, SetThenGet) {
  EXPECT_EQ(settings_get("snow"), std::nullopt);
  settings_set("snow", "fresh");
  settings_set("lang", "  uk  ");
  settings_set("snow", "icy");
  EXPECT_EQ(test::read_all(file()), "lang=  uk  \nsnow=icy\n");
  EXPECT_EQ(settings_get("snow"), "icy");
  EXPECT_EQ(settings_get("lang"), "uk");
}

struct MarkCase {
  const char* bytes;              // settings.txt as found
  const char* key;
  std::optional<std::string> value;  // what the readers see for the key
  const char* written;            // the file after settings_set("x", "1")
};

TEST_F(SettingsFile, LeadingByteOrderMarkIsNoPartOfTheFirstKey) {
  // Older Notepad saves UTF-8 with a byte-order mark: unskipped, it hid the first line, such as
  // the one turning crash reports off.
  const MarkCase cases[] = {
      {"\xEF\xBB\xBFreports=0\n", "reports", "0", "reports=0\nx=1\n"},
      {"\xEF\xBB\xBFintensity=3\r\nsnow=icy\r\n", "intensity", "3", "intensity=3\nsnow=icy\nx=1\n"},
      {"\xEF\xBB\xBF", "x", std::nullopt, "x=1\n"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "a=1\n", "a", std::nullopt, "\xEF\xBB\xBF" "a=1\nx=1\n"},  // only one mark
      {"a=1\n\xEF\xBB\xBF" "b=2\n", "b", std::nullopt, "a=1\n\xEF\xBB\xBF" "b=2\nx=1\n"},  // inside: text
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    test::write_all(file(), c.bytes);
    EXPECT_EQ(settings_get(c.key), c.value);
    EXPECT_EQ(settings_text_get(settings_read(), c.key), c.value);
    settings_set("x", "1");
    EXPECT_EQ(test::read_all(file()), c.written);
  }
}

struct EncodingCase {
  std::string bytes;                  // settings.txt as found
  const char* key;
  std::optional<std::string> value;   // what the readers see for the key
  std::vector<std::size_t> bad_lines;
  std::vector<std::string> unread;    // keys whose value is unknown
  std::string written;                // the file after settings_set("x", "1")
};

// The bytes of a text as UTF-16 with its byte-order mark, little- or big-endian.
std::string utf16(std::u16string_view text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF);
    const char hi = static_cast<char>(u >> 8);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

TEST_F(SettingsFile, FilesAsWindowsToolsSaveThemAreRead) {
  // Notepad's "Unicode" once read as empty, so every reader ran on defaults and the next change
  // wrote them over the user's keys; one line an old editor saved in its own code page made the
  // whole file unreadable, and a writer refused every change.
  const EncodingCase cases[] = {
      {utf16(u"snow=icy\r\ncity=Львів\r\n", true), "city", "Львів", {}, {}, "snow=icy\ncity=Львів\nx=1\n"},
      {utf16(u"snow=icy\ncity=Zürich\n", false), "city", "Zürich", {}, {}, "snow=icy\ncity=Zürich\nx=1\n"},
      {"snow=icy\ncity=K\xF6ln\nlang=pl\n", "lang", "pl", {2}, {"city"}, "snow=icy\ncity=K\xF6ln\nlang=pl\nx=1\n"},
      {"snow=icy\ncity=K\xF6ln\nlang=pl\n", "city", std::nullopt, {2}, {"city"}, "snow=icy\ncity=K\xF6ln\nlang=pl\nx=1\n"},
      // The key has a readable line too: that one counts, and the value is known.
      {"city=K\xF6ln\r\ncity=Oslo\r\n", "city", "Oslo", {1}, {}, "city=K\xF6ln\ncity=Oslo\nx=1\n"},
      {"snow=icy\n\xFF\xFE\nno key \x80 here\n\n\xC0=1\rlang=pl", "snow", "icy", {2, 3, 5}, {"\xC0"},
       "snow=icy\n\xFF\xFE\nno key \x80 here\n\xC0=1\nlang=pl\nx=1\n"},
      {"snow=icy\rlang=uk\r", "lang", "uk", {}, {}, "snow=icy\nlang=uk\nx=1\n"},
      // As Notepad saves: each line end is one, so the lines keep their numbers.
      {"snow=icy\r\ncity=K\xF6ln\r\nlang=pl\r\n\xC0=1\r\n\r\nauto=1\r\n\xFF\r\n", "auto", "1", {2, 4, 7},
       {"city", "\xC0"}, "snow=icy\ncity=K\xF6ln\nlang=pl\n\xC0=1\nauto=1\n\xFF\nx=1\n"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.written);
    test::write_all(file(), c.bytes);
    const SettingsText read = settings_load();
    EXPECT_EQ(read.state, SettingsState::Read);
    EXPECT_EQ(read.utf16, c.bytes.starts_with("\xFF\xFE") || c.bytes.starts_with("\xFE\xFF"));
    EXPECT_EQ(settings_text_get(read.text, c.key), c.value);
    EXPECT_EQ(settings_get(c.key), c.value);
    EXPECT_EQ(read.bad_lines, c.bad_lines);
    EXPECT_EQ(read.unread_keys, c.unread);
    for (const std::string& key : c.unread) EXPECT_TRUE(read.unread(key));
    EXPECT_FALSE(read.unread("snow"));
    settings_set("x", "1");
    EXPECT_EQ(test::read_all(file()), c.written);
  }
}

TEST_F(SettingsFile, AnUnreadableLineIsNamedOnceAtStart) {
  std::string bytes = "snow=icy\ncity=K\xF6ln\n";
  for (int i = 0; i < 7; ++i) bytes += "\xFF junk\n";
  test::write_all(file(), bytes);
  const SettingsText read = settings_load_at_start();
  EXPECT_EQ(settings_text_get(read.text, "snow"), "icy");
  const std::vector<std::string> lines = test::log_texts();
  const std::vector<std::string> expected = {
      "settings: line 2 of settings.txt is not utf-8 text, not used",
      "settings: line 3 of settings.txt is not utf-8 text, not used",
      "settings: line 4 of settings.txt is not utf-8 text, not used",
      "settings: line 5 of settings.txt is not utf-8 text, not used",
      "settings: line 6 of settings.txt is not utf-8 text, not used",
      "settings: 3 more lines of settings.txt are not utf-8 text, not used",
  };
  EXPECT_EQ(lines, expected);
  test::write_all(file(), utf16(u"snow=icy\n", true));
  (void)settings_load_at_start();
  EXPECT_TRUE(test::has_log_line("settings: settings.txt is utf-16 text, read as such and saved as utf-8 from now on"));
}

TEST_F(SettingsFile, NulBytesAreNamedOnceAndNeverWrittenBack) {
  // A power cut can leave settings.txt as NUL bytes on NTFS, or a written part followed by them.
  const struct {
    std::string bytes;
    std::size_t nuls;
    const char* written;  // after settings_set("x", "1")
  } cases[] = {
      {std::string(4096, '\0'), 4096, "x=1\n"},
      {"snow=icy\n" + std::string(512, '\0'), 512, "snow=icy\nx=1\n"},
      {std::string(3, '\0') + "snow=icy\r\nlang=" + '\0' + "uk\n", 4, "snow=icy\nlang=uk\nx=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    std::filesystem::remove(dir_.base() / "Korvel" / "korvel.log");
    test::write_all(file(), c.bytes);
    const SettingsText read = settings_load_at_start();
    EXPECT_EQ(read.nul_bytes, c.nuls);
    EXPECT_EQ(read.text.find('\0'), std::string::npos);
    EXPECT_EQ(test::log_texts(), std::vector<std::string>{fmt::format(
                                     "settings: settings.txt holds {} NUL bytes, not used and not saved", c.nuls)});
    settings_set("x", "1");
    EXPECT_EQ(test::read_all(file()), c.written);
  }
}

TEST_F(SettingsFile, KeptKeysMoveWithTheirLinesAsTheyStand) {
  test::write_all(file(), "  shy = hide \nlang=uk\ncity=K\xF6ln\nshy=off\n");
  const SettingsChange changes[] = {{"snowing", "0"}, kept_setting("intensity"), kept_setting("shy"), kept_setting("city")};
  EXPECT_TRUE(settings_apply(changes));
  EXPECT_EQ(test::read_all(file()), "lang=uk\nsnowing=0\n  shy = hide \nshy=off\ncity=K\xF6ln\n");
}

TEST_F(SettingsFile, UnreadableFileIsNotReplaced) {
  // A folder in place of the file: it exists, but cannot be read as a file.
  std::filesystem::create_directories(file());
  std::filesystem::create_directories(file() / "inside");
  settings_set("snow", "icy");
  EXPECT_TRUE(std::filesystem::is_directory(file() / "inside"));
  EXPECT_EQ(settings_get("snow"), std::nullopt);
}

TEST_F(SettingsFile, ValueWithLineBreakIsRefused) {
  settings_set("city", "Lviv");
  settings_set("city", "Oslo\nupdates=0");
  settings_set("city", "Oslo\rupdates=0");
  const SettingsChange changes[] = {{"place", "city"}, {"city", "x\ny=1"}};
  EXPECT_FALSE(settings_apply(changes));
  EXPECT_EQ(test::read_all(file()), "city=Lviv\n");
  EXPECT_NE(test::read_all(dir_.base() / "Korvel" / "korvel.log").find("settings: refused a value with a line break for city"),
            std::string::npos);
}

TEST_F(SettingsFile, ApplySetsAndRemovesInOneWrite) {
  settings_set("keep", "1");
  settings_set("gone", "1");
  const SettingsChange changes[] = {{"snowing", "0"}, {"gone", std::nullopt}, {"intensity", "3"}};
  EXPECT_TRUE(settings_apply(changes));
  EXPECT_EQ(test::read_all(file()), "keep=1\nsnowing=0\nintensity=3\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.base() / "Korvel" / "settings.txt.tmp"));
}

TEST_F(SettingsFile, ApplyActsAsEachChangeInTurn) {
  struct ApplyCase {
    const char* text;
    std::vector<SettingsChange> changes;
  };
  const ApplyCase cases[] = {
      {"a=1\nb=2\n\nkeep\n", {{"a", "3"}, {"b", std::nullopt}, {"c", "4"}}},
      {"a=1\n", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},     // the last change of a key places it
      {"a=1\nz=9\n", {{"a", "2"}, {"a", std::nullopt}}},  // set, then removed
      {"a=1\nz=9\n", {{"a", std::nullopt}, {"a", "5"}}},  // removed, then set
      {"a=1\r\n\n", {}},                                    // nothing to change: the text stays
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.text);
    test::write_all(file(), c.text);
    std::string expected = c.text;
    for (const SettingsChange& change : c.changes) {
      expected = change.value ? settings_text_set(expected, change.key, *change.value)
                              : settings_text_remove(expected, change.key);
    }
    EXPECT_TRUE(settings_apply(c.changes));
    EXPECT_EQ(test::read_all(file()), expected);
  }
}

// The store's file calls as a test sees them, for the fake that stands in for the system's. A
// fresh temporary name shows as "<fresh1>", "<fresh2>", ... in the order the names came.
struct FileCalls {
  std::vector<std::string> calls;  // "create_flushed <name>", "rename <name> <name>", "remove <name>"
  std::vector<std::string> fresh;  // the fresh names, in order
  bool fail_read = false;          // settings.txt is there but cannot be read
  bool fail_write = false;         // the write leaves part of the bytes and fails as a full disk does
  bool fail_create = false;        // the file cannot even be made
  bool plant_file = false;         // someone makes a file by the next fresh name just before the store
  std::optional<std::filesystem::path> plant_link;  // ... or a link by it to this file
};
FileCalls g_file_calls;

#ifdef _WIN32
constexpr std::uint32_t DISK_FULL = 112;     // ERROR_DISK_FULL
constexpr std::uint32_t ACCESS_DENIED = 5;   // ERROR_ACCESS_DENIED
#else
constexpr std::uint32_t DISK_FULL = ENOSPC;
constexpr std::uint32_t ACCESS_DENIED = EACCES;
#endif

std::string name_of(const std::filesystem::path& p) {
  const std::string name = p.filename().string();
  if (name == "settings.txt.tmp" || !settings_temp_name(name)) return name;
  auto& fresh = g_file_calls.fresh;
  auto it = std::find(fresh.begin(), fresh.end(), name);
  if (it == fresh.end()) it = fresh.insert(fresh.end(), name);
  return fmt::format("<fresh{}>", it - fresh.begin() + 1);
}

struct FakeFiles final : SettingsFiles {
  os::FileRead read(const std::filesystem::path& path) override {
    if (g_file_calls.fail_read) return {os::ReadStatus::Failed, {}};
    return os::read_file(path);
  }

  os::CreateResult create_flushed(const std::filesystem::path& path, std::string_view bytes) override {
    g_file_calls.calls.push_back("create_flushed " + name_of(path));
    if (std::exchange(g_file_calls.plant_file, false)) test::write_all(path, "someone else's\n");
    if (const auto victim = std::exchange(g_file_calls.plant_link, std::nullopt)) {
      EXPECT_TRUE(test::make_link(path, *victim));
    }
    if (g_file_calls.fail_create) return {os::CreateStatus::NotCreated, ACCESS_DENIED};
    if (g_file_calls.fail_write) {
      test::write_all(path, std::string(bytes.substr(0, bytes.size() / 2)));
      return {os::CreateStatus::Failed, DISK_FULL};
    }
    return os::create_file_flushed(path, bytes);
  }

  std::uint32_t rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    g_file_calls.calls.push_back("rename " + name_of(from) + " " + name_of(to));
    return os::rename_replace(from, to);
  }

  os::RemoveStatus remove_file(const std::filesystem::path& path) override {
    g_file_calls.calls.push_back("remove " + name_of(path));
    return os::remove_file(path);
  }
};

FakeFiles FAKE_FILES;

bool write_locked(const std::string& text) {
  std::lock_guard lock(SETTINGS_LOCK);
  return settings_write_locked(text, FAKE_FILES);
}

// The names of the data folder's temporary settings files.
std::vector<std::string> temp_files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (settings_temp_name(e.path().filename().string())) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SettingsFile, WriteFlushesBeforeTheRenameAndAFailedWriteLeavesNoPart) {
  test::write_all(file(), "snow=icy\n");
  g_file_calls = {};
  EXPECT_TRUE(write_locked("snow=wet_sticky\n"));
  // The only write makes a file of a fresh name and flushes it, and the rename comes after it
  // returned.
  EXPECT_EQ(g_file_calls.calls, (std::vector<std::string>{"create_flushed <fresh1>", "rename <fresh1> settings.txt"}));
  EXPECT_EQ(test::read_all(file()), "snow=wet_sticky\n");

  g_file_calls.calls.clear();
  g_file_calls.fail_write = true;
  EXPECT_FALSE(write_locked("snow=dry_powder\nlang=pl\n"));
  // Each write has a name of its own, and a failed one takes its part away again.
  EXPECT_EQ(g_file_calls.calls, (std::vector<std::string>{"create_flushed <fresh2>", "remove <fresh2>"}));
  EXPECT_EQ(temp_files_in(dir_.base() / "Korvel"), std::vector<std::string>{});
  EXPECT_EQ(test::read_all(file()), "snow=wet_sticky\n");
  // The line says why, as the system puts it.
  EXPECT_EQ(test::log_texts(), std::vector<std::string>{fmt::format("settings: writing settings.txt.tmp failed: {} {}",
                                                                    DISK_FULL, os::error_text(DISK_FULL))});
}

TEST_F(SettingsFile, AFileThatIsAlreadyGoneCountsAsRemoved) {
  // Both systems: a missing file, one in a missing folder, and one below a file.
  test::write_all(dir_.base() / "a file", "x");
  EXPECT_EQ(os::remove_file(dir_.base() / "never there"), os::RemoveStatus::Removed);
  EXPECT_EQ(os::remove_file(dir_.base() / "no folder" / "never there"), os::RemoveStatus::Removed);
  EXPECT_EQ(os::remove_file(dir_.base() / "a file" / "never there"), os::RemoveStatus::Removed);
  EXPECT_EQ(os::remove_file(dir_.base() / "a file"), os::RemoveStatus::Removed);
  EXPECT_FALSE(std::filesystem::exists(dir_.base() / "a file"));
  std::filesystem::create_directories(dir_.base() / "a folder");
  EXPECT_EQ(os::remove_file(dir_.base() / "a folder"), os::RemoveStatus::Failed);

  // So a write that failed before its temporary file existed removes nothing and says only why.
  g_file_calls = {};
  g_file_calls.fail_create = true;
  EXPECT_FALSE(write_locked("snow=icy\n"));
  EXPECT_EQ(g_file_calls.calls, std::vector<std::string>{"create_flushed <fresh1>"});
  EXPECT_EQ(test::log_texts(), std::vector<std::string>{fmt::format("settings: writing settings.txt.tmp failed: {} {}",
                                                                    ACCESS_DENIED, os::error_text(ACCESS_DENIED))});
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsNotReplacedWhereTheReplaceWouldWork) {
  // Only the read fails here: read as empty text, any change would write a file of the changed
  // keys alone over the user's.
  test::write_all(file(), "snow=icy\nlang=uk\n");
  const SettingsChange change{"intensity", "3"};
  g_file_calls = {};
  g_file_calls.fail_read = true;
  EXPECT_FALSE(settings_apply({&change, 1}, FAKE_FILES));
  EXPECT_EQ(test::read_all(file()), "snow=icy\nlang=uk\n");
  EXPECT_EQ(g_file_calls.calls, std::vector<std::string>{});
  EXPECT_EQ(test::log_texts(), std::vector<std::string>{"settings: settings.txt cannot be read, change not saved"});
  // The same calls with the read back replace it.
  g_file_calls.fail_read = false;
  EXPECT_TRUE(settings_apply({&change, 1}, FAKE_FILES));
  EXPECT_EQ(test::read_all(file()), "snow=icy\nlang=uk\nintensity=3\n");
}

TEST_F(SettingsFile, ANameSomeoneElseTookIsPassedOverNeitherWrittenNorDeleted) {
  test::write_all(file(), "snow=icy\n");
  const std::filesystem::path victim = dir_.base() / "victim.txt";
  test::write_all(victim, "mine\n");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to another file" : "a file");
    g_file_calls = {};
    g_file_calls.plant_file = !link;
    if (link) g_file_calls.plant_link = victim;
    const std::string text = link ? "snow=fresh\n" : "snow=settled\n";
    EXPECT_TRUE(write_locked(text));
    EXPECT_EQ(g_file_calls.calls, (std::vector<std::string>{"create_flushed <fresh1>", "create_flushed <fresh2>",
                                                             "rename <fresh2> settings.txt"}));
    EXPECT_EQ(test::read_all(file()), text);
    EXPECT_EQ(test::read_all(victim), "mine\n");
    ASSERT_EQ(g_file_calls.fresh.size(), 2u);
    const std::filesystem::path taken = dir_.base() / "Korvel" / g_file_calls.fresh[0];
    if (link) {
      EXPECT_TRUE(test::is_link(taken));
    } else {
      EXPECT_EQ(test::read_all(taken), "someone else's\n");
    }
  }
}

TEST_F(SettingsFile, TemporaryFilesOfEarlierRunsGoWithoutALinkBeingFollowed) {
  const std::filesystem::path folder = dir_.base() / "Korvel";
  const std::filesystem::path victim = dir_.base() / "victim.txt";
  const std::filesystem::path through = dir_.base() / "made through the link";
  test::write_all(victim, "mine\n");
  test::write_all(file(), "snow=icy\n");
  // The one name earlier versions wrote: a link to another file there, or one that names
  // nothing yet, is the way in that the fixed name gave.
  enum class Kind { File, Link, Dangling };
  struct Leftover {
    std::string name;
    Kind kind;
  };
  const Leftover cases[] = {
      {"settings.txt.tmp", Kind::File},
      {"settings.txt.tmp", Kind::Link},
      {"settings.txt.tmp", Kind::Dangling},
      {"settings.txt.0123456789abcdef.tmp", Kind::File},
      {"settings.txt.0123456789abcdef.tmp", Kind::Link},
  };
  for (const Leftover& c : cases) {
    SCOPED_TRACE(c.name + (c.kind == Kind::File ? " file" : c.kind == Kind::Link ? " link" : " dangling link"));
    std::filesystem::remove(folder / "korvel.log");
    const std::filesystem::path left = folder / c.name;
    switch (c.kind) {
      case Kind::File: test::write_all(left, "snow=half a write\n"); break;
      case Kind::Link: ASSERT_TRUE(test::make_link(left, victim)); break;
      case Kind::Dangling: ASSERT_TRUE(test::make_link(left, through)); break;
    }
    // Files that only look alike are someone else's.
    test::write_all(folder / "settings.txt.backup.tmp", "kept\n");
    g_file_calls = {};
    settings_remove_leftovers(FAKE_FILES);
#ifdef _WIN32
    // Wine shows a Unix link as the file it names, and every delete there deletes that file: the
    // link stays, and says so. One that names nothing it does not show at all.
    const bool seen = c.kind != Kind::Dangling;
#else
    const bool seen = true;
#endif
    EXPECT_EQ(g_file_calls.calls, seen ? std::vector<std::string>{"remove " + name_of(left)} : std::vector<std::string>{});
#ifdef _WIN32
    if (c.kind == Kind::File) {
      EXPECT_FALSE(std::filesystem::exists(left));
      EXPECT_EQ(test::log_texts(), std::vector<std::string>{});
    } else {
      EXPECT_TRUE(test::is_link(left));
      if (c.kind == Kind::Link) {
        EXPECT_EQ(test::log_texts(), std::vector<std::string>{"settings: " + c.name + " is a link, left in place"});
      }
    }
#else
    EXPECT_FALSE(test::is_link(left));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_EQ(test::log_texts(), std::vector<std::string>{});
#endif
    EXPECT_EQ(test::read_all(victim), "mine\n");
    EXPECT_EQ(test::read_all(folder / "settings.txt.backup.tmp"), "kept\n");
    // Writes go by fresh names whatever stays.
    settings_set("snow", "fresh");
    EXPECT_EQ(test::read_all(file()), "snow=fresh\n");
    settings_set("snow", "icy");
    EXPECT_EQ(test::read_all(victim), "mine\n");
    EXPECT_FALSE(std::filesystem::exists(through));
    // A link that stays goes by the system's own hand: through Wine it would take the victim along.
    if (test::is_link(left)) {
      ASSERT_TRUE(test::remove_link(left));
    }
  }
}

#ifndef _WIN32
TEST_F(SettingsFile, AFullDiskLeavesTheFileAndNoTemporaryOne) {
  // The system's own calls, with the files this process may write held to a few bytes, as a
  // full disk holds them: the temporary file's write fails part-way.
  test::write_all(file(), "snow=icy\n");
  const std::filesystem::path folder = dir_.base() / "Korvel";
  const auto write_on_a_full_disk = [&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit small{};
    small.rlim_cur = small.rlim_max = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    settings_set("snow", "a value that is longer than sixteen bytes");
    const bool kept = test::read_all(file()) == "snow=icy\n";
    const bool no_tmp = temp_files_in(folder).empty();
    // The reason the store logs (the log cannot be written here either) is the failed write's.
    const os::CreateResult r = os::create_file_flushed(folder / "part", "more than sixteen bytes of text");
    const bool told = r.status == os::CreateStatus::Failed && r.error == EFBIG;
    std::_Exit(kept && no_tmp && told ? 0 : 1);
  };
  EXPECT_EXIT(write_on_a_full_disk(), ::testing::ExitedWithCode(0), "");
  settings_set("snow", "fresh");
  EXPECT_EQ(settings_get("snow"), "fresh");
}
#endif

// A settings.txt that another program holds for `HELD_READS` reads, on a clock that the waits
// move on.
int HELD_READS = 0;
int READS = 0;
std::chrono::steady_clock::time_point FAKE_NOW{};

struct HeldFiles final : SettingsFiles {
  os::FileRead read(const std::filesystem::path& path) override {
    ++READS;
    if (READS <= HELD_READS) return {os::ReadStatus::Failed, {}};
    return os::read_file(path);
  }
  os::CreateResult create_flushed(const std::filesystem::path& path, std::string_view bytes) override {
    return os::create_file_flushed(path, bytes);
  }
  std::uint32_t rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return os::rename_replace(from, to);
  }
  os::RemoveStatus remove_file(const std::filesystem::path& path) override { return os::remove_file(path); }
};

struct FakeClock final : SettingsClock {
  std::chrono::steady_clock::time_point now() override { return FAKE_NOW; }
  void sleep(std::chrono::milliseconds d) override { FAKE_NOW += d; }
};

TEST_F(SettingsFile, StartUpWaitsForAFileAnotherProgramHolds) {
  test::write_all(file(), "snow=icy\nauto=1\n");
  HeldFiles files;
  const SettingsPatience patience{std::chrono::milliseconds(5000), std::chrono::milliseconds(50)};
  FakeClock clock;

  READS = 0;
  HELD_READS = 4;
  SettingsText s = settings_load_at_start(files, patience, clock);
  EXPECT_EQ(s.state, SettingsState::Read);
  EXPECT_EQ(settings_text_get(s.text, "auto"), "1");
  EXPECT_EQ(READS, 5);
  EXPECT_EQ(test::log_texts(), (std::vector<std::string>{"settings: settings.txt cannot be read, trying again for 5 s",
                                                         "settings: settings.txt read after 200 ms"}));

  // Held for longer than the bound: the start goes on without it, after the bound and no later.
  READS = 0;
  HELD_READS = 1000;
  const auto began = FAKE_NOW;
  s = settings_load_at_start(files, patience, clock);
  EXPECT_EQ(s.state, SettingsState::Unreadable);
  EXPECT_TRUE(s.unread("auto"));
  EXPECT_TRUE(s.text.empty());
  EXPECT_EQ(FAKE_NOW - began, std::chrono::milliseconds(5000));
  EXPECT_EQ(READS, 101);
  EXPECT_TRUE(test::has_log_line(
      "settings: settings.txt still cannot be read, starting on the defaults; a change saves only itself"));

  // A missing file is no reason to wait.
  std::filesystem::remove(file());
  READS = 0;
  HELD_READS = 0;
  EXPECT_EQ(settings_load_at_start(files, patience, clock).state, SettingsState::Missing);
  EXPECT_EQ(READS, 1);
}

TEST_F(SettingsFile, ConcurrentWritersLoseNoKey) {
  constexpr int WRITERS = 8;
  constexpr int KEYS_EACH = 12;
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  // The reader keeps opening the file, which on Windows makes a writer's rename fail for a
  // moment. It pauses a millisecond between reads, as no real reader comes back at once: one
  // that never lets go, on a machine busy on every core, kept every rename of a writer out for
  // the whole three seconds a writer tries.
  std::thread reader([&] {
    while (!done.load()) {
      (void)settings_get("w0_k0");
      reads.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < WRITERS; ++w) {
    writers.emplace_back([w] {
      for (int k = 0; k < KEYS_EACH; ++k) settings_set(fmt::format("w{}_k{}", w, k), fmt::format("{}", w * 100 + k));
    });
  }
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  const std::string text = settings_read();
  for (int w = 0; w < WRITERS; ++w) {
    for (int k = 0; k < KEYS_EACH; ++k) {
      EXPECT_EQ(settings_text_get(text, fmt::format("w{}_k{}", w, k)), fmt::format("{}", w * 100 + k));
    }
  }
}

}  // namespace
}  // namespace korvel
