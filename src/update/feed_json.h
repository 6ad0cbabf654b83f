// The JSON reading the feed's envelope and payload share (nlohmann-json, no exceptions).
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "update/feed_contents.h"

namespace korvel::feed_json {

using Json = nlohmann::json;

// A discarded value when the bytes are not one JSON text. A raw NUL byte cannot stand in JSON
// text, yet the reader would take it for the end of its input and ignore what follows.
inline Json parse(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return Json(Json::value_t::discarded);
  return Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
}

// The named member of an object, or null when the value is no object or lacks it.
inline const Json* member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

inline const std::string* string_member(const Json& object, const char* name) {
  const Json* value = member(object, name);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// read_payload over a document already parsed from the payload's bytes.
FeedResult<FeedContents> read_payload_json(const Json& doc);

}  // namespace korvel::feed_json
