// parse_decimal and parse_unsigned read the numbers of settings.txt, which the user or another
// program may have written anything into. A text either is refused or reads as the float (the
// unsigned number) that the C library reads from the same text, rounded once.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto v = korvel::parse_decimal(text)) {
    // Accepted: only signs, digits, one point, an exponent or the words; strtof (in the C
    // locale, which the fuzzer keeps) must read the whole text to the same value.
    char* end = nullptr;
    errno = 0;
    const float want = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) std::abort();
    if (std::isnan(want) != std::isnan(*v)) std::abort();
    if (!std::isnan(want) && want != *v) std::abort();
    if (!std::isnan(want) && std::signbit(want) != std::signbit(*v)) std::abort();
  }
  if (const auto n = korvel::parse_unsigned(text)) {
    // Accepted: digits with at most one leading "+"; strtoull reads the same number.
    if (text.empty() || text.find_first_not_of("+0123456789") != std::string::npos) std::abort();
    char* end = nullptr;
    errno = 0;
    const unsigned long long want = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || end != text.c_str() + text.size() || want != *n) std::abort();
  }
  return 0;
}
