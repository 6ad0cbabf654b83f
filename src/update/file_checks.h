// The tests that decide whether a program file may replace the running one: the write test of
// the program's folder, the download check and the version resource. Nothing here logs; every
// function returns its verdict and the callers log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// True when a file can be written beside the program and the program does not run from below
// the user's temporary folder (a program started from there is never replaced).
bool write_test(const std::filesystem::path& program);

// The decision of write_test without the write: true when the program path's text, compared
// without regard to case, begins with the temporary folder's.
bool runs_from_temp(std::string_view folded_program, std::string_view folded_temp);

// The names of the failed download checks, in the order they are tried.
constexpr std::string_view CHECK_UNREADABLE = "unreadable";
constexpr std::string_view CHECK_SIZE = "size";
constexpr std::string_view CHECK_SHA256 = "sha256";
constexpr std::string_view CHECK_NOT_EXE = "not an exe";

// None when the file has exactly the size, the SHA-256 (64 lower-case hex digits) and starts
// with "MZ"; else the name of the first failed check. The size is taken from the file system
// before anything is read and the bytes are hashed as they stream by, so a file far longer
// than announced is never held in memory.
std::optional<std::string_view> check_download(const std::filesystem::path& path, std::uint64_t size,
                                               std::string_view sha256);

// The SHA-256 of a whole file as 64 lower-case hex digits, read in pieces; nothing when it
// cannot be read.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);

// True when the product version in the file's version resource has the first three numbers
// of the version text (the fourth is not compared). False without a version resource, or for
// a text that is no version.
bool check_exe_version(const std::filesystem::path& path, std::string_view version);

// The product version of a program file's version resource: the most and least significant
// halves. Nothing without a resource, or where the system cannot read one (the native build).
struct ProductVersion {
  std::uint32_t ms = 0;
  std::uint32_t ls = 0;
};
std::optional<ProductVersion> read_product_version(const std::filesystem::path& path);

// The comparison of check_exe_version: the resource's product version (the high and low words
// of its most significant half and the high word of the least significant one) against the
// three numbers of a version.
bool product_version_matches(std::uint32_t product_ms, std::uint32_t product_ls, std::uint64_t major,
                             std::uint64_t minor, std::uint64_t patch);

}  // namespace korvel
