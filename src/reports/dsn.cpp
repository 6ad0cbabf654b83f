/*
 * Splits a DSN string from left to right into scheme, keys, host, port, folders and project, and
 * builds the endpoint path, URL and authentication header from the result. parse_dsn stops at the
 * first part it can't accept and returns a reason in place of a Dsn. The builders check nothing
 * themselves: they rely on the character rules the parser has enforced, so a Dsn filled in by hand
 * must keep the same rules.
 */
#include "reports/dsn.h"

#include <charconv>

#include <fmt/format.h>

#include "core/version.h"

namespace korvel {
namespace {

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The key ends up in a comma-separated header value, so a comma, space or line break must not
// pass.
bool is_key_text(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_alnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_host_name(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_alnum(c) && c != '-' && c != '.') return false;
  }
  return true;
}

// At least one character must stand between the brackets; the characters are checked, not how the
// address is grouped.
bool is_ipv6_literal(std::string_view s) {
  if (s.size() < 3 || s.front() != '[' || s.back() != ']') return false;
  for (char c : s.substr(1, s.size() - 2)) {
    if (!is_alnum(c) && c != ':' && c != '.') return false;
  }
  return true;
}

bool is_path_segment(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_alnum(c) && c != '-' && c != '_' && c != '.' && c != '~') return false;
  }
  return true;
}

DsnParse refuse(std::string error) { return {std::nullopt, std::move(error)}; }

// 127.0.0.0/8 written as four decimal numbers of 0 to 255.
bool is_ipv4_loopback(std::string_view host) {
  unsigned parts = 0;
  unsigned first = 0;
  while (true) {
    const std::size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    // At most three digits keep the value at 999 or below, so from_chars can't overflow and its
    // result needs no check. An empty part, as in "127..1", fails is_digits.
    if (!is_digits(part) || part.size() > 3) return false;
    unsigned value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 255) return false;
    if (parts++ == 0) first = value;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4 && first == 127;
}

// Only a is folded to lower case, so b must be given in lower case.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  return iequals(host, "localhost") || host == "[::1]" || is_ipv4_loopback(host);
}

DsnParse parse_dsn(std::string_view text) {
  Dsn dsn;
  dsn.text = std::string(text);

  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return refuse("no scheme");
  const std::string_view scheme = text.substr(0, scheme_end);
  if (iequals(scheme, "https")) {
    dsn.https = true;
  } else if (iequals(scheme, "http")) {
    dsn.https = false;
  } else {
    return refuse("scheme is neither http nor https");
  }
  std::string_view rest = text.substr(scheme_end + 3);

  const std::size_t at = rest.find('@');
  if (at == std::string_view::npos) return refuse("no public key");
  const std::string_view user = rest.substr(0, at);
  const std::size_t colon = user.find(':');
  dsn.public_key = std::string(user.substr(0, colon));
  if (dsn.public_key.empty()) return refuse("no public key");
  if (!is_key_text(dsn.public_key)) return refuse("public key holds characters other than letters, digits, '-' and '_'");
  // A colon with nothing after it is refused, so an empty secret in the result means that the DSN
  // had none; auth_header relies on this.
  if (colon != std::string_view::npos) {
    dsn.secret = std::string(user.substr(colon + 1));
    if (!is_key_text(dsn.secret)) return refuse("secret key is empty or holds characters other than letters, digits, '-' and '_'");
  }
  rest = rest.substr(at + 1);

  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return refuse("no project");
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = rest.substr(slash);

  // The port follows the last colon, except inside a bracketed IPv6 address.
  const std::size_t port_colon = authority.rfind(':');
  // In "[::1]:8080" the last colon is at 5 and the bracket at 4, so 8080 is the port; in "[::1]"
  // the colon at 2 lies before the bracket and the default port is used.
  const std::size_t bracket = authority.rfind(']');
  if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
    const std::string_view port_text = authority.substr(port_colon + 1);
    if (!is_digits(port_text) || port_text.size() > 5) return refuse("port is not a number from 1 to 65535");
    unsigned port = 0;
    std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (port < 1 || port > 65535) return refuse("port is not a number from 1 to 65535");
    dsn.port = static_cast<std::uint16_t>(port);
    authority = authority.substr(0, port_colon);
  } else {
    dsn.port = dsn.https ? 443 : 80;
  }
  if (!is_host_name(authority) && !is_ipv6_literal(authority)) return refuse("no valid host");
  dsn.host = std::string(authority);
  // Reports carry what went wrong on the user's computer: in clear only to this computer.
  if (!dsn.https && !is_loopback_host(dsn.host)) return refuse("http is only for a loopback host; any other host needs https");

  // "/a/b/42" splits into folders "/a/b" and project "42"; "/42" leaves the folders empty. A
  // trailing slash leaves no project and is refused.
  const std::size_t last = path.rfind('/');
  dsn.project_id = std::string(path.substr(last + 1));
  if (dsn.project_id.empty()) return refuse("no project");
  if (!is_digits(dsn.project_id)) return refuse("project is not a number");
  std::string_view folders = path.substr(0, last);
  dsn.path = std::string(folders);
  // Takes one "/segment" per turn: "/a/b" checks "a", then "b". "//42" leaves the folders "/",
  // whose segment is empty, and is refused.
  while (!folders.empty()) {
    folders.remove_prefix(1);  // the '/'
    const std::size_t next = folders.find('/');
    if (!is_path_segment(folders.substr(0, next))) return refuse("path holds an empty segment or a character not allowed in it");
    folders = next == std::string_view::npos ? std::string_view() : folders.substr(next);
  }
  return {std::move(dsn), {}};
}

std::string reports_client_name() { return fmt::format("korvel-reports/{}", PROGRAM_VERSION); }

// A parsed path is empty or starts with a slash and doesn't end with one, so the parts join
// without a double slash: "/a" and 42 give "/a/api/42/envelope/".
std::string envelope_path(const Dsn& dsn) { return fmt::format("{}/api/{}/envelope/", dsn.path, dsn.project_id); }

std::string envelope_url(const Dsn& dsn) {
  const bool default_port = dsn.port == (dsn.https ? 443 : 80);
  return fmt::format("{}://{}{}{}", dsn.https ? "https" : "http", dsn.host,
                     default_port ? std::string() : fmt::format(":{}", dsn.port), envelope_path(dsn));
}

std::string auth_header(const Dsn& dsn) {
  std::string value = fmt::format("Sentry sentry_version=7, sentry_client={}, sentry_key={}", reports_client_name(), dsn.public_key);
  if (!dsn.secret.empty()) value += fmt::format(", sentry_secret={}", dsn.secret);
  return value;
}

}  // namespace korvel
