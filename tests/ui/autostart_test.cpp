/*
 * Checks, without touching a registry, what switching start with Windows on or off and carrying
 * the earlier Tamberok value over to Korvel leave behind. A test fills a FakeRunKey, hands it to
 * the functions under test, then compares the returned codes with the values the fake still holds.
 * The fake also notes attempted writes and deletes in order, which lets a test show that nothing
 * was tried or that the write came before the delete. The carry-over is driven by a table whose
 * rows give the starting values, the failures to inject and the expected end state.
 */
#include "ui/autostart.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvel {
namespace {

// A Run key in memory whose calls can be made to fail.
struct FakeValue {
  // When false, the value exists but has_string denies it, as for a registry value of another
  // type.
  bool is_string = true;
  std::u16string data;
};

class FakeRunKey final : public RunKey {
 public:
  std::map<std::u16string, FakeValue> values;
  std::uint32_t write_error = 0;   // every write fails with this when not 0
  std::uint32_t remove_error = 0;  // every delete of a present value fails with this when not 0
  bool write_lost = false;         // a write that reports success but stores nothing
  // Attempts are noted before any failure is decided, so a refused write appears here too. The
  // queries has_string and exists leave no entry, so an empty list means no change was tried.
  std::vector<std::string> calls;

  std::uint32_t write_string(std::u16string_view name, std::u16string_view data) override {
    calls.push_back("write " + ascii(name));
    if (write_error != 0) return write_error;
    if (!write_lost) values[std::u16string(name)] = {true, std::u16string(data)};
    return 0;
  }
  // Absence is decided before remove_error: deleting a missing value gives RUN_VALUE_ABSENT even
  // when deletes are set to fail.
  std::uint32_t remove(std::u16string_view name) override {
    calls.push_back("remove " + ascii(name));
    const auto it = values.find(std::u16string(name));
    if (it == values.end()) return RUN_VALUE_ABSENT;
    if (remove_error != 0) return remove_error;
    values.erase(it);
    return 0;
  }
  bool has_string(std::u16string_view name) override {
    const auto it = values.find(std::u16string(name));
    return it != values.end() && it->second.is_string;
  }
  bool exists(std::u16string_view name) override { return values.contains(std::u16string(name)); }

  // Cuts each UTF-16 unit down to one char, which keeps the text intact only for ASCII names such
  // as Korvel and Tamberok.
  static std::string ascii(std::u16string_view s) { return std::string(s.begin(), s.end()); }
};

// The space in the folder name is why the quotes matter: Windows may split an unquoted command
// line there.
const std::u16string PATH = u"C:\\Program Files\\Korvel\\korvel.exe";
const std::u16string QUOTED = u"\"C:\\Program Files\\Korvel\\korvel.exe\"";

TEST(Autostart, WritesTheQuotedPathAndDeletesIt) {
  FakeRunKey key;
  EXPECT_EQ(run_command(u"C:\\a b\\k.exe"), u"\"C:\\a b\\k.exe\"");
  EXPECT_FALSE(autostart_enabled(key));

  EXPECT_EQ(set_autostart(key, true, PATH), 0u);
  EXPECT_EQ(key.values.at(u"Korvel").data, QUOTED);
  EXPECT_TRUE(autostart_enabled(key));

  EXPECT_EQ(set_autostart(key, false, PATH), 0u);
  EXPECT_FALSE(autostart_enabled(key));
  // Off while already off changes nothing; the caller reads the state back as false.
  EXPECT_EQ(set_autostart(key, false, PATH), RUN_VALUE_ABSENT);
  EXPECT_TRUE(key.values.empty());
}

TEST(Autostart, APathThatCannotBeReadWholeWritesNothing) {
  FakeRunKey key;
  EXPECT_EQ(set_autostart(key, true, std::nullopt), PROGRAM_PATH_UNREADABLE);
  EXPECT_TRUE(key.calls.empty());
}

TEST(Autostart, AValueOfAnotherTypeCountsAsOff) {
  FakeRunKey key;
  key.values[u"Korvel"] = {false, u""};
  EXPECT_FALSE(autostart_enabled(key));
}

// With no Tamberok value there is nothing to carry over, so a different path stays. The row "both,
// Korvel elsewhere" below shows the opposite: once Tamberok exists, Korvel is overwritten with the
// running program's path.
TEST(Autostart, AValueNamingAnotherCopyStaysAsItIs) {
  FakeRunKey key;
  key.values[u"Korvel"] = {true, u"\"D:\\other\\korvel.exe\""};
  EXPECT_TRUE(autostart_enabled(key));
  EXPECT_EQ(carry_over_autostart(key, PATH).outcome, Carryover::Nothing);
  EXPECT_EQ(key.values.at(u"Korvel").data, u"\"D:\\other\\korvel.exe\"");
}

struct CarryoverCase {
  const char* name;
  bool tamberok;                  // the earlier value is there
  bool tamberok_is_string;
  // No value here means that Korvel is absent at the start; in korvel_after it means that Korvel
  // must be absent at the end.
  std::optional<std::u16string> korvel_before;
  std::uint32_t write_error;
  bool write_lost;
  std::uint32_t remove_error;
  bool path_readable;
  Carryover outcome;
  std::uint32_t error;
  bool tamberok_after;
  std::optional<std::u16string> korvel_after;
};

// In "write not read back" the write returns 0 but stores nothing, so success must be judged by
// looking for the value again. The expected error is then RUN_VALUE_ABSENT, and Tamberok stays.
const CarryoverCase CARRYOVER_CASES[] = {
    {"neither value", false, true, std::nullopt, 0, false, 0, true, Carryover::Nothing, 0, false, std::nullopt},
    {"only Korvel", false, true, QUOTED, 0, false, 0, true, Carryover::Nothing, 0, false, QUOTED},
    {"only Tamberok", true, true, std::nullopt, 0, false, 0, true, Carryover::Moved, 0, false, QUOTED},
    {"Tamberok of another type", true, false, std::nullopt, 0, false, 0, true, Carryover::Moved, 0, false, QUOTED},
    {"both, Korvel elsewhere", true, true, u"\"D:\\k.exe\"", 0, false, 0, true, Carryover::Moved, 0, false, QUOTED},
    {"write refused", true, true, std::nullopt, 5, false, 0, true, Carryover::WriteFailed, 5, true, std::nullopt},
    {"write not read back", true, true, std::nullopt, 0, true, 0, true, Carryover::WriteFailed, RUN_VALUE_ABSENT, true,
     std::nullopt},
    {"path unreadable", true, true, std::nullopt, 0, false, 0, false, Carryover::WriteFailed, PROGRAM_PATH_UNREADABLE,
     true, std::nullopt},
    {"delete refused", true, true, std::nullopt, 0, false, 5, true, Carryover::OldKept, 5, true, QUOTED},
};

TEST(Autostart, CarriesTamberokOverOnlyOnceKorvelIsWritten) {
  for (const CarryoverCase& c : CARRYOVER_CASES) {
    SCOPED_TRACE(c.name);
    FakeRunKey key;
    if (c.tamberok) key.values[u"Tamberok"] = {c.tamberok_is_string, u"\"C:\\old\\tamberok.exe\""};
    if (c.korvel_before) key.values[u"Korvel"] = {true, *c.korvel_before};
    key.write_error = c.write_error;
    key.write_lost = c.write_lost;
    key.remove_error = c.remove_error;

    const CarryoverResult r = carry_over_autostart(key, c.path_readable ? std::optional(PATH) : std::nullopt);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(key.exists(u"Tamberok"), c.tamberok_after);
    if (c.korvel_after) {
      // Stops the test here on a missing value, since at() below would throw.
      ASSERT_TRUE(key.values.contains(u"Korvel"));
      EXPECT_EQ(key.values.at(u"Korvel").data, *c.korvel_after);
    } else {
      EXPECT_FALSE(key.values.contains(u"Korvel"));
    }
    // Nothing is deleted before the new value is in place.
    if (!key.calls.empty() && key.calls.back() == "remove Tamberok") {
      // With a single call, size() - 2 would wrap around to a huge unsigned index, so the length
      // is asserted first.
      ASSERT_GE(key.calls.size(), 2u);
      EXPECT_EQ(key.calls[key.calls.size() - 2], "write Korvel");
    }
  }
}

TEST(Autostart, ASecondStartChangesNothingMore) {
  FakeRunKey key;
  key.values[u"Tamberok"] = {true, u"x"};
  EXPECT_EQ(carry_over_autostart(key, PATH).outcome, Carryover::Moved);
  // Drops the calls of the first start, so that the check below sees the second one alone.
  key.calls.clear();
  EXPECT_EQ(carry_over_autostart(key, PATH).outcome, Carryover::Nothing);
  EXPECT_TRUE(key.calls.empty());
}

TEST(Autostart, LogsWhatHappened) {
  EXPECT_EQ(carryover_line({Carryover::Nothing, 0}), std::nullopt);
  EXPECT_EQ(carryover_line({Carryover::Moved, 0}), "autostart: moved the Run value Tamberok to Korvel");
  EXPECT_EQ(carryover_line({Carryover::WriteFailed, 5}),
            "autostart: writing the Run value Korvel failed (5), kept Tamberok");
  EXPECT_EQ(carryover_line({Carryover::OldKept, 5}),
            "autostart: wrote the Run value Korvel, deleting Tamberok failed (5)");
}

}  // namespace
}  // namespace korvel
