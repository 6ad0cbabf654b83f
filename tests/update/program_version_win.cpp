// The version resource of korvel.exe itself, as Windows' file properties and the update's
// checks read it: it names the version the program reports, and so does the one of the
// program built at the next version.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "core/version.h"
#include "support/korvel_app_win.h"
#include "update/feed_contents.h"
#include "update/file_checks.h"
#include "update/update_fixtures_win.h"

namespace korvel {
namespace {

// Holds one file's raw version resource. Empty bytes stand for a file whose resource could not be
// read, and both readers test for that before they query, so a failed read gives nullptr or
// nullopt instead of a parse of a zeroed buffer.
struct VersionBlock {
  std::vector<unsigned char> bytes;

  explicit VersionBlock(const std::filesystem::path& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    bytes.resize(size);
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, bytes.data())) bytes.clear();
  }
  // The result points into bytes, so it is valid only while this block lives and bytes is
  // unchanged.
  const VS_FIXEDFILEINFO* fixed() const {
    void* root = nullptr;
    UINT length = 0;
    if (bytes.empty() || !VerQueryValueW(bytes.data(), L"\\", &root, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
      return nullptr;
    }
    return static_cast<const VS_FIXEDFILEINFO*>(root);
  }
  // A value of the U.S. English, Unicode string table.
  std::optional<std::string> text(const wchar_t* name) const {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (bytes.empty() || !VerQueryValueW(bytes.data(), path.c_str(), &value, &length) || value == nullptr) return std::nullopt;
    // For a string value the length counts UTF-16 units, not bytes, and can include the
    // terminating null. Left in, that null would make the comparison with a plain literal fail.
    std::u16string s(static_cast<const char16_t*>(value), length);
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    return narrow(s);
  }
};

TEST(ProgramFile, ItsVersionResourceNamesTheVersionItReports) {
  const struct {
    std::filesystem::path exe;
    std::string version;
  } programs[] = {{test::korvel_exe(), std::string(PROGRAM_VERSION)}, {test::next_korvel_exe(), test::NEXT_VERSION}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.version);
    const VersionBlock block(p.exe);
    const VS_FIXEDFILEINFO* fixed = block.fixed();
    // Stops the test here, since the checks below dereference the pointer.
    ASSERT_NE(fixed, nullptr);
    const auto v = parse_version(p.version);
    ASSERT_TRUE(v.has_value());
    // Each DWORD packs two 16-bit numbers, the earlier one in the high half: 1.2.5 gives ms
    // 0x00010002 and ls 0x00050000. The low half of ls, the fourth number, must therefore be 0.
    const DWORD ms = static_cast<DWORD>(v->major << 16 | v->minor), ls = static_cast<DWORD>(v->patch << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(block.text(L"ProductName"), "Korvel");
    EXPECT_EQ(block.text(L"FileDescription"), "Korvel: snow on the desktop");
    EXPECT_EQ(block.text(L"OriginalFilename"), "korvel.exe");
    EXPECT_EQ(block.text(L"ProductVersion"), p.version);
    EXPECT_EQ(block.text(L"FileVersion"), p.version);
    EXPECT_TRUE(check_exe_version(p.exe, p.version));
  }
  // Crosswise, each program must fail the check for the other's version; the loop alone would also
  // pass with a check that accepts everything.
  EXPECT_FALSE(check_exe_version(test::korvel_exe(), test::NEXT_VERSION));
  EXPECT_FALSE(check_exe_version(test::next_korvel_exe(), PROGRAM_VERSION));
}

}  // namespace
}  // namespace korvel
