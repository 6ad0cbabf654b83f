// read_status_line on any text: a status is 1 to 65535 and reads back from its own digits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "weather/city_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::uint32_t> status = korvel::read_status_line(text);
  if (!status) return 0;
  if (*status < 1 || *status > 65535) std::abort();
  if (korvel::read_status_line(std::to_string(*status)) != status) std::abort();
  return 0;
}
