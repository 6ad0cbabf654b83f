// Why a fetched or stored update feed was refused, and the result type of the feed readers.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace korvel {

// The values are fixed: callers log and report the text (feed_error_text in feed.h).
enum class FeedError : std::uint8_t {
  Malformed = 0,       // "malformed": the envelope or the payload is not what it must be
  Signature = 1,       // "signature": no trusted key signed the payload
  Schema = 2,          // "schema": the payload does not declare schema 1
  RevokedKey = 3,      // "revoked key": every key that signed is withdrawn
  RevokesRootKey = 4,  // "revokes the root key": a valid revocation names an endorsing key
};

// A value, or the reason the feed was refused.
template <class T>
class FeedResult {
 public:
  FeedResult(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  FeedResult(FeedError error) : error_(error) {}     // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  // Meaningful only when !ok().
  FeedError error() const { return error_; }

 private:
  std::optional<T> value_;
  FeedError error_ = FeedError::Malformed;
};

}  // namespace korvel
