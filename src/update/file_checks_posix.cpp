#include "update/file_checks.h"

namespace korvel {

// Version resources are read through the Windows version API only.
std::optional<ProductVersion> read_product_version(const std::filesystem::path&) { return std::nullopt; }

}  // namespace korvel
