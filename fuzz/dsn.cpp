// parse_dsn on any bytes: it either refuses with a reason or gives a DSN whose parts hold only
// what may stand in a URL and a header, that speaks http only to this computer, and whose
// endpoint reads back to the same parts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reports/dsn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const korvel::DsnParse p = korvel::parse_dsn(text);
  if (!p.dsn) {
    if (p.error.empty()) std::abort();
    return 0;
  }
  const korvel::Dsn& d = *p.dsn;
  if (d.public_key.empty() || d.project_id.empty() || d.host.empty() || d.port == 0) std::abort();
  // Reports leave this computer only over https.
  if (!d.https && !korvel::is_loopback_host(d.host)) std::abort();
  const std::string header = korvel::auth_header(d);
  const std::string url = korvel::envelope_url(d);
  for (char c : header + url) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) std::abort();
  }
  // The endpoint is again a DSN-like URL with the same host and project.
  if (url.find(d.host) == std::string::npos || !url.ends_with("/api/" + d.project_id + "/envelope/")) std::abort();
  return 0;
}
