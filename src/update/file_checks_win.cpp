/*
 * Gets a file's product version from the Windows version API in three steps: ask for the size,
 * load the block, look up its root record.
 */
#include <windows.h>

#include <vector>

#include "update/file_checks.h"

namespace korvel {

static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "the root block of a version resource is 52 bytes");

std::optional<ProductVersion> read_product_version(const std::filesystem::path& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  void* root = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", &root, &length) || root == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(root);
  // The root record lies inside block, so the numbers are copied out before the vector is freed.
  return ProductVersion{info->dwProductVersionMS, info->dwProductVersionLS};
}

}  // namespace korvel
