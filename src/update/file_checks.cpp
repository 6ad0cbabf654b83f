/*
 * Judges files around an update: where the program runs from, whether its folder takes a new file,
 * and whether a download has the announced size, digest, start and version. check_download and
 * sha256_file_hex share one streaming hash helper. Nothing is remembered between calls, so a
 * verdict holds only for the file as it was read then and must be asked for again before the file
 * is used later.
 */
#include "update/file_checks.h"

#include <sodium.h>

#include <array>
#include <fstream>
#include <string>
#include <system_error>

#include "core/os.h"
#include "update/feed_contents.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

constexpr std::size_t READ_PIECE = 65536;

std::string hex_of(const unsigned char* bytes, std::size_t n) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // The high half of the byte comes first: 0xA7 gives 10 and 7, written "a7".
    out += DIGITS[bytes[i] >> 4];
    out += DIGITS[bytes[i] & 15];
  }
  return out;
}

// The first bytes are gathered during the hashing pass, so the digest and the "MZ" test concern
// the same bytes.
struct StreamHash {
  std::string hex;          // the digest as lower-case hex
  std::uint64_t bytes = 0;  // how many bytes were hashed
  std::array<char, 2> head{};  // the first two bytes, when there were two
};

// Hashes the file piece by piece; nothing when it cannot be opened or a read fails.
std::optional<StreamHash> hash_stream(const std::filesystem::path& path) {
  // libsodium returns 1 when it is already initialised, so repeated calls pass and only a negative
  // result is a failure.
  if (sodium_init() < 0) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  StreamHash out;
  std::string piece(READ_PIECE, '\0');
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // A file of exactly 65536 bytes fills the first piece without reaching the end; the next read
    // gets nothing and sets the end flag. An empty file also stops here and gets the digest of no
    // bytes.
    if (got == 0) break;
    // out.bytes is still the count before this piece, so only file offsets 0 and 1 are stored,
    // even if the first read returns a single byte.
    for (std::size_t i = 0; i < got && out.bytes + i < 2; ++i) out.head[out.bytes + i] = piece[i];
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), got);
    out.bytes += got;
  }
  // A short last read sets the fail flag as well as the end flag, so fail alone is no error;
  // stopping without reaching the end is.
  if (in.bad() || !in.eof()) return std::nullopt;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  out.hex = hex_of(digest, sizeof digest);
  return out;
}

}  // namespace

bool runs_from_temp(std::string_view folded_program, std::string_view folded_temp) {
  // back() below needs a character.
  if (folded_temp.empty()) return false;
  std::string temp(folded_temp);
  // "...\temp" must not match "...\temp2\korvel.exe".
  if (temp.back() != '\\' && temp.back() != '/') temp += temp.find('\\') != std::string::npos ? '\\' : '/';
  return folded_program.starts_with(temp);
}

bool write_test(const std::filesystem::path& program) {
  // Decided before the probe, so nothing is written when the program runs from the temporary
  // folder.
  if (runs_from_temp(folded_path_text(program), folded_path_text(user_temp_dir()))) return false;
  const std::filesystem::path folder = program.parent_path();
  if (folder.empty() || !program.has_filename()) return false;
  // The process id keeps two running copies from writing and deleting the same probe.
  const std::filesystem::path probe = folder / text_path(".korvel-write-test-" + std::to_string(current_process_id()));
  const bool written = os::write_file(probe, "x");
  std::error_code ec;
  // Tried even after a failed write, which may leave a partial file. Its outcome does not change
  // the verdict.
  std::filesystem::remove(probe, ec);
  return written;
}

std::optional<std::string> sha256_file_hex(const std::filesystem::path& path) {
  auto h = hash_stream(path);
  if (!h) return std::nullopt;
  return std::move(h->hex);
}

std::optional<std::string_view> check_download(const std::filesystem::path& path, std::uint64_t size,
                                               std::string_view sha256) {
  const auto on_disk = os::file_size(path);
  if (!on_disk) return CHECK_UNREADABLE;
  if (*on_disk != size) return CHECK_SIZE;
  const auto h = hash_stream(path);
  if (!h) return CHECK_UNREADABLE;
  // The file may have grown or shrunk after its size was read.
  if (h->bytes != size) return CHECK_SIZE;
  if (h->hex != sha256) return CHECK_SHA256;
  if (h->bytes >= 2 && h->head[0] == 'M' && h->head[1] == 'Z') return std::nullopt;
  return CHECK_NOT_EXE;
}

bool product_version_matches(std::uint32_t product_ms, std::uint32_t product_ls, std::uint64_t major,
                             std::uint64_t minor, std::uint64_t patch) {
  // For 1.4.2 the halves are 0x00010004 and 0x0002xxxx. The version's numbers are not cut to 16
  // bits, so 65537 does not pass for 1.
  return (product_ms >> 16) == major && (product_ms & 0xFFFF) == minor && (product_ls >> 16) == patch;
}

bool check_exe_version(const std::filesystem::path& path, std::string_view version) {
  // Pre-release identifiers play no part: "1.4.0-rc.1" and "1.4.0" match the same resource.
  const auto wanted = parse_version(version);
  if (!wanted) return false;
  const auto found = read_product_version(path);
  return found && product_version_matches(found->ms, found->ls, wanted->major, wanted->minor, wanted->patch);
}

}  // namespace korvel
