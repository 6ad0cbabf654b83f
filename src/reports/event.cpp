/*
 * Builds event JSON, turns it into payload bytes and wraps these in an envelope. message_event and
 * fatal_event both start from base_event and add their own part; event_payload serialises such a
 * tree, and envelope_bytes copies the payload it is given unchanged. Text is cut while the tree is
 * built, but the total size is checked after serialising, since escapes and replacements change
 * the byte count.
 */
#include "reports/event.h"

#include <random>

#include <fmt/format.h>

#include "core/os.h"
#include "core/text.h"
#include "core/version.h"

namespace korvel {
namespace {

using nlohmann::json;

// Bytes of the UTF-8 character that starts with this byte; 1 for a byte that starts none.
std::size_t char_length(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  // The lead byte's high bits give the length: 0xc3 gives 2, 0xe2 gives 3, 0xf0 gives 4. A stray
  // continuation byte or a sequence cut short counts as 1, so cut_text moves on and never steps
  // past the end.
  const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 1;
  if (i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return 1;
  }
  return n;
}

json base_event(const EventBase& base, ReportLevel level) {
  json event = {
      {"event_id", base.event_id},
      {"timestamp", rfc3339_utc(base.filetime)},
      {"platform", "native"},
      {"level", level_name(level)},
      {"release", release_name()},
      {"sdk", {{"name", "korvel-reports"}, {"version", PROGRAM_VERSION}}},
  };
  if (!base.os_context.is_null()) event["contexts"] = {{"os", base.os_context}};
  return event;
}

}  // namespace

std::string release_name() { return fmt::format("korvel@{}", PROGRAM_VERSION); }

std::string_view level_name(ReportLevel level) {
  switch (level) {
    case ReportLevel::Fatal: return "fatal";
    case ReportLevel::Error: return "error";
    case ReportLevel::Warning: return "warning";
    case ReportLevel::Info: return "info";
  }
  return "error";
}

std::string new_event_id() {
  std::random_device device;
  std::uint8_t bytes[16];
  for (std::size_t i = 0; i < sizeof(bytes); i += 4) {
    const std::uint32_t r = device();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
  }
  // The masks keep the low bits: 0xab becomes 0x4b here, and 0xff becomes 0xbf in byte 8.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string id;
  for (std::uint8_t b : bytes) id += fmt::format("{:02x}", b);
  return id;
}

std::string rfc3339_utc(std::int64_t filetime) {
  constexpr std::int64_t DAY = 864000000000;
  const std::int64_t since = filetime < os::FILETIME_UNIX_EPOCH ? 0 : filetime - os::FILETIME_UNIX_EPOCH;
  // The Unix epoch is a midnight, so the remainder is the time of day: 36001230000 units give
  // 3600123 ms, printed as 01:00:00.123. Digits below a millisecond are dropped, so nothing
  // carries into the next day.
  const std::int64_t ms = (since % DAY) / 10000;
  return fmt::format("{}T{:02}:{:02}:{:02}.{:03}Z", iso_date_from_filetime(filetime), ms / 3600000, ms / 60000 % 60,
                     ms / 1000 % 60, ms % 1000);
}

std::string cut_text(std::string_view text, std::size_t max_chars) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < max_chars; ++chars) i += char_length(text, i);
  return std::string(text.substr(0, i));
}

json message_event(const EventBase& base, std::string_view text, ReportLevel level) {
  json event = base_event(base, level);
  event["message"] = {{"formatted", cut_text(text, MAX_TEXT_CHARS)}};
  return event;
}

json fatal_event(const EventBase& base, std::string_view type, std::string_view text, std::string_view mechanism,
                 const std::vector<StackFrame>& stack) {
  json frames = json::array();
  // The stack comes oldest first, so the surplus is skipped at the front: of 130 frames the first
  // 2 are left out.
  const std::size_t first = stack.size() > MAX_FRAMES ? stack.size() - MAX_FRAMES : 0;
  for (std::size_t i = first; i < stack.size(); ++i) {
    json frame = {{"instruction_addr", fmt::format("0x{:x}", stack[i].address)}};
    if (!stack[i].module.empty()) {
      frame["package"] = stack[i].module;
      frame["image_addr"] = fmt::format("0x{:x}", stack[i].module_base);
    }
    frames.push_back(std::move(frame));
  }
  json exception = {
      {"type", type},
      {"value", cut_text(text, MAX_TEXT_CHARS)},
      {"mechanism", {{"type", mechanism}, {"handled", false}}},
  };
  // An empty stack leaves the key out rather than sending an empty list.
  if (!frames.empty()) exception["stacktrace"] = {{"frames", std::move(frames)}};
  json event = base_event(base, ReportLevel::Fatal);
  event["exception"] = {{"values", json::array({std::move(exception)})}};
  return event;
}

std::optional<std::string> event_payload(const json& event) {
  // dump's default handler throws on malformed UTF-8; with replace, a bad byte in a message
  // becomes U+FFFD and the event still goes out.
  std::string payload = event.dump(-1, ' ', false, json::error_handler_t::replace);
  if (payload.size() > MAX_EVENT_BYTES) return std::nullopt;
  return payload;
}

std::string envelope_bytes(std::string_view event_id, std::string_view dsn, std::string_view sent_at,
                           std::string_view payload) {
  const json header = {{"event_id", event_id}, {"dsn", dsn}, {"sent_at", sent_at}};
  // The length counts the payload alone, without the line feed after it. Compact JSON escapes line
  // breaks inside strings, so each header stays on one line.
  const json item = {{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
  std::string out = header.dump(-1, ' ', false, json::error_handler_t::replace);
  out += '\n';
  out += item.dump();
  out += '\n';
  out += payload;
  out += '\n';
  return out;
}

}  // namespace korvel
