// The events the program reports and the envelope that carries one to the service: event JSON
// built as a value tree, cut to the service's limits, and the envelope's three lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvel {

enum class ReportLevel : std::uint8_t { Fatal, Error, Warning, Info };

// "fatal", "error", "warning", "info": the level's word in the event.
std::string_view level_name(ReportLevel level);

// The release name: the product word in lower case, "@" and the version.
std::string release_name();

// The service's limits: a message or exception text of at most this many characters, at most
// this many frames (the innermost are kept), an event item of at most this many bytes.
constexpr std::size_t MAX_TEXT_CHARS = 8192;
constexpr std::size_t MAX_FRAMES = 128;
constexpr std::size_t MAX_EVENT_BYTES = 1000000;

// One frame of a stack, as captured: its instruction address and the module it lies in, so
// that the address less the module's base finds the place in the build's own symbols.
struct StackFrame {
  std::uint64_t address = 0;
  std::string module;            // the module's file; empty when the address lies in no module
  std::uint64_t module_base = 0;  // where that module is loaded; 0 with no module
};

// What every event carries.
struct EventBase {
  std::string event_id;          // 32 lower-case hex digits
  std::int64_t filetime = 0;     // when it happened, hundred nanoseconds since 1601 UTC
  nlohmann::json os_context;     // the "os" context, or null for none
};

// A random version-4 UUID as 32 lower-case hex digits.
std::string new_event_id();

// RFC 3339 in UTC with milliseconds: 2026-01-05T10:00:00.123Z. A time before 1970 gives
// 1970-01-01T00:00:00.000Z.
std::string rfc3339_utc(std::int64_t filetime);

// The text cut to at most max_chars characters (a malformed byte counts as one), never inside
// a character.
std::string cut_text(std::string_view text, std::size_t max_chars);

// A text message at a level (the test report, the warnings of other subsystems).
nlohmann::json message_event(const EventBase& base, std::string_view text, ReportLevel level);

// A fatal error: one exception of the given type with the text, the mechanism that caught it
// and the stack, oldest frame first.
nlohmann::json fatal_event(const EventBase& base, std::string_view type, std::string_view text,
                           std::string_view mechanism, const std::vector<StackFrame>& stack);

// The event as the envelope's item payload: compact JSON, malformed UTF-8 replaced; nothing
// when it is larger than the service takes.
std::optional<std::string> event_payload(const nlohmann::json& event);

// The envelope: its header (event id, DSN, sent-at time), the item header with the payload's
// byte length, the payload, each ended by a line feed.
std::string envelope_bytes(std::string_view event_id, std::string_view dsn, std::string_view sent_at,
                           std::string_view payload);

}  // namespace korvel
