// The crash-report service's DSN: where envelopes go and with which key. The accepted form is
// {http|https}://{public key}[:{secret}]@{host}[:{port}][/{path}]/{numeric project}, with http
// only for a loopback host (is_loopback_host); the build's configure step checks a built-in
// DSN by the same rule (cmake/report_dsn.cmake).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

struct Dsn {
  std::string text;        // the DSN as given; the envelope header repeats it
  bool https = true;       // scheme https (else http)
  std::string public_key;  // letters, digits, '-' and '_'
  std::string secret;      // empty when the DSN has none (deprecated by the service)
  std::string host;        // a host name, an IPv4 address or a bracketed IPv6 address
  std::uint16_t port = 0;  // the given port, or 443 / 80 by the scheme
  std::string path;        // "" or "/a/b": the folders before the project
  std::string project_id;  // decimal digits
};

struct DsnParse {
  std::optional<Dsn> dsn;
  std::string error;  // why it was refused, in plain words, when dsn is empty
};

DsnParse parse_dsn(std::string_view text);

// This computer: "localhost" in any case, "[::1]", or an IPv4 address in 127.0.0.0/8 written
// as four decimal numbers.
bool is_loopback_host(std::string_view host);

// The request path of the envelope endpoint: {path}/api/{project}/envelope/.
std::string envelope_path(const Dsn& dsn);

// The whole endpoint URL, with the port only when it is not the scheme's own.
std::string envelope_url(const Dsn& dsn);

// The client's name and version as the service sees it, also the user agent.
std::string reports_client_name();

// The X-Sentry-Auth header's value.
std::string auth_header(const Dsn& dsn);

}  // namespace korvel
