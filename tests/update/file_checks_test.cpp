#include "update/file_checks.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/os.h"
#include "core/text.h"
#include "support/scoped_data_dir.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

// SHA-256 of "MZ" followed by 98 bytes "x".
std::string mz_file() { return "MZ" + std::string(98, 'x'); }

TEST(CheckDownload, FirstFailedCheckInOrder) {
  test::ScopedDataDir dir;
  const auto file = dir.base() / "k.part";
  const std::string good = mz_file();
  test::write_all(file, good);
  const std::string hash = *sha256_file_hex(file);
  ASSERT_EQ(hash.size(), 64u);

  EXPECT_EQ(check_download(file, good.size(), hash), std::nullopt);
  EXPECT_EQ(check_download(dir.base() / "missing", good.size(), hash), CHECK_UNREADABLE);
  // One byte more than announced: refused on its size, before any hashing.
  EXPECT_EQ(check_download(file, good.size() - 1, hash), CHECK_SIZE);
  EXPECT_EQ(check_download(file, good.size(), std::string(64, '0')), CHECK_SHA256);
  // The hash is compared as the feed stores it, in lower case.
  std::string upper = hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper != hash) {
    EXPECT_EQ(check_download(file, good.size(), upper), CHECK_SHA256);
  }

}

TEST(CheckDownload, OnlyAFileStartingWithMzPasses) {
  test::ScopedDataDir dir;
  // Both bytes of the signature count: "MX" and "XZ" are no more programs than "ZM".
  for (const std::string& bytes : {std::string("ZM" + std::string(10, 'x')), std::string("MX" + std::string(10, 'x')),
                                   std::string("XZ" + std::string(10, 'x')), std::string("M"), std::string()}) {
    const auto file = dir.base() / "f";
    test::write_all(file, bytes);
    EXPECT_EQ(check_download(file, bytes.size(), *sha256_file_hex(file)), CHECK_NOT_EXE) << bytes;
  }
}

TEST(CheckDownload, HashesAFileLargerThanOnePieceAsAWhole) {
  test::ScopedDataDir dir;
  const auto file = dir.base() / "big";
  std::string bytes = "MZ";
  for (int i = 0; bytes.size() < 200000; ++i) bytes += static_cast<char>(i * 7);
  test::write_all(file, bytes);
  // The digest of the whole is not the digest of the first piece.
  const auto first = dir.base() / "first";
  test::write_all(first, bytes.substr(0, 65536));
  EXPECT_NE(sha256_file_hex(file), sha256_file_hex(first));
  EXPECT_EQ(check_download(file, bytes.size(), *sha256_file_hex(file)), std::nullopt);
}

TEST(Sha256File, KnownDigest) {
  test::ScopedDataDir dir;
  test::write_all(dir.base() / "abc", "abc");
  EXPECT_EQ(sha256_file_hex(dir.base() / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(WriteTest, TemporaryFolderComparisonIgnoresCaseAndNeedsAWholeFolderName) {
  EXPECT_TRUE(runs_from_temp("c:\\users\\a\\temp\\x\\korvel.exe", "c:\\users\\a\\temp\\"));
  EXPECT_TRUE(runs_from_temp("c:\\users\\a\\temp\\korvel.exe", "c:\\users\\a\\temp"));
  EXPECT_FALSE(runs_from_temp("c:\\users\\a\\temp2\\korvel.exe", "c:\\users\\a\\temp"));
  EXPECT_FALSE(runs_from_temp("c:\\program files\\korvel\\korvel.exe", "c:\\users\\a\\temp\\"));
  EXPECT_FALSE(runs_from_temp("c:\\korvel.exe", ""));
}

TEST(WriteTest, WritableFolderOutsideTempPassesAndLeavesNothing) {
  test::ScopedDataDir dir;  // below the temporary folder
  const auto inside_temp = dir.base() / "korvel.exe";
  EXPECT_FALSE(write_test(inside_temp));
  EXPECT_TRUE(std::filesystem::is_empty(dir.base()));

  // The test's working folder is the build folder, outside the temporary one.
  const auto here = std::filesystem::current_path();
  ASSERT_FALSE(runs_from_temp(folded_path_text(here / "k.exe"), folded_path_text(user_temp_dir())));
  const auto before = std::distance(std::filesystem::directory_iterator(here), {});
  EXPECT_TRUE(write_test(here / "korvel.exe"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(here), {}), before);
  // A folder that cannot be written (here: one that does not exist).
  EXPECT_FALSE(write_test(here / "no-such-folder" / "korvel.exe"));
}

// The temporary folder named for this test, the way each system looks it up (TMPDIR natively,
// TMP then TEMP on Windows), and the previous values back when the test ends.
class ScopedTempFolder {
 public:
  explicit ScopedTempFolder(const std::filesystem::path& folder) {
    for (const char* name : NAMES) {
      previous_.push_back(os::env_var(name));
      os::set_env_var(name, path_text(folder));
    }
  }
  ~ScopedTempFolder() {
    for (std::size_t i = 0; i < std::size(NAMES); ++i) os::set_env_var(NAMES[i], previous_[i].value_or(""));
  }
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

 private:
  static constexpr const char* NAMES[] = {"TMPDIR", "TMP", "TEMP"};
  std::vector<std::optional<std::string>> previous_;
};

// A program below the temporary folder whose path spells the folder in other letters (as a
// shortcut or the user typed it) is as much in the temporary folder: it is never replaced,
// although its folder can be written.
TEST(WriteTest, AProgramInTheTemporaryFolderUnderAnotherLetterCaseIsNeverReplaced) {
  test::ScopedDataDir dir;
  const std::filesystem::path temp = dir.base() / "Case-Temp";
  // The same folder on Windows; natively a folder of its own, so that only the rule refuses it.
  const std::filesystem::path folder = dir.base() / "cASE-tEMP" / "Korvel";
  std::filesystem::create_directories(temp);
  std::filesystem::create_directories(folder);
  const ScopedTempFolder scoped(temp);
  ASSERT_EQ(folded_path_text(user_temp_dir()).rfind(folded_path_text(temp), 0), 0u) << path_text(user_temp_dir());
  ASSERT_NE(path_text(folder / "korvel.exe").rfind(path_text(user_temp_dir()), 0), 0u);
  ASSERT_TRUE(os::write_file(folder / "probe", "x"));
  std::filesystem::remove(folder / "probe");

  EXPECT_FALSE(write_test(folder / "korvel.exe"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ProductVersion, FirstThreeNumbersOfTheProductVersion) {
  EXPECT_TRUE(product_version_matches(0x00010003, 0x00000007, 1, 3, 0));   // 1.3.0.7
  EXPECT_FALSE(product_version_matches(0x00010003, 0x00010000, 1, 3, 0));  // 1.3.1
  EXPECT_FALSE(product_version_matches(0x00020003, 0x00000000, 1, 3, 0));
}

}  // namespace
}  // namespace korvel
