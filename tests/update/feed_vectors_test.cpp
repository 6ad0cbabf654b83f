// The signed feed vectors of tools/feed_vectors.cpp, read from tests/data/feed_vectors.json:
// every scenario of the feed format with its result, and the tables of the feed helpers. The
// same file runs natively and under Wine, where long is 32 bits.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/scoped_data_dir.h"
#include "update/comma_list.h"
#include "update/feed.h"

namespace korvel {
namespace {

using Json = nlohmann::json;

// Parsed once, on first use. With exceptions off, a bad file gives a discarded value, which
// FileReads reports. The document is const, so [] cannot add a missing key, and each key read that
// way has to exist in the file.
const Json& vectors() {
  static const Json doc = [] {
    const std::string text = test::read_all(std::filesystem::path(KORVEL_TEST_DATA) / "feed_vectors.json");
    return Json::parse(text, nullptr, false);
  }();
  return doc;
}

// Two digits make one byte, so "0aff" gives 10 and 255. An odd last digit is dropped, and
// std::stoul throws on a pair that does not start with a hex digit.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

PublicKey key_from_hex(std::string_view hex) {
  const auto bytes = from_hex(hex);
  PublicKey key{};
  EXPECT_EQ(bytes.size(), key.size());
  // The check above does not stop the test, so the copy is held to the shorter of the two lengths.
  // A short key keeps zeros at its end.
  std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
  return key;
}

// The keys are the same for every vector. Only the revoked ids differ, and they come as a comma
// list the way the settings store them.
TrustAnchors anchors(const std::string& revoked_keys) {
  TrustAnchors a;
  for (const auto& k : vectors()["anchors"]["signing_keys"]) a.signing_keys.push_back(key_from_hex(k.get<std::string>()));
  for (const auto& k : vectors()["anchors"]["endorsing_keys"]) a.endorsing_keys.push_back(key_from_hex(k.get<std::string>()));
  a.revoked_ids = split_comma_list(revoked_keys);
  return a;
}

// The seen news and the failed update stay empty, so only version, platform and date decide what
// is offered or shown.
UpdateContext vector_context() {
  UpdateContext c;
  c.version = vectors()["version"].get<std::string>();
  c.platform = std::string(kFeedPlatform);
  c.today = vectors()["today"].get<std::string>();
  return c;
}

void expect_asset(const Json& want, const Asset& got) {
  EXPECT_EQ(got.url, want["url"].get<std::string>());
  EXPECT_EQ(got.sha256, want["sha256"].get<std::string>());
  EXPECT_EQ(got.size, want["size"].get<std::uint64_t>());
}

// A null in the vector means that the feed must give no release. The fatal checks in here leave
// this helper only, and the calling test goes on with its other checks.
void expect_release(const Json& want, const std::optional<Release>& got) {
  if (want.is_null()) {
    EXPECT_FALSE(got.has_value());
    return;
  }
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->version, want["version"].get<std::string>());
  // A vector without notes expects an empty map.
  EXPECT_EQ(got->notes, want.value("notes", Json::object()).get<decltype(got->notes)>());
  // Equal counts plus a lookup of each expected name prove that both sides hold the same
  // platforms.
  ASSERT_EQ(got->platforms.size(), want["platforms"].size());
  for (const auto& [name, asset] : want["platforms"].items()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(got->platforms.contains(name));
    const Asset& entry = got->platforms.at(name);
    expect_asset(asset, entry);
    // Fatal, since the lines below read the vector's zip entry, which is there only if both sides
    // agree.
    ASSERT_EQ(entry.zip.has_value(), asset.contains("zip"));
    if (entry.zip) {
      EXPECT_EQ(entry.zip->url, asset["zip"]["url"].get<std::string>());
      EXPECT_EQ(entry.zip->sha256, asset["zip"]["sha256"].get<std::string>());
      EXPECT_EQ(entry.zip->size, asset["zip"]["size"].get<std::uint64_t>());
    }
  }
  // An absent member has to stay absent in the result, so an empty text would not pass for it.
  EXPECT_EQ(got->min_from, want.contains("min_from") ? std::optional(want["min_from"].get<std::string>()) : std::nullopt);
  EXPECT_EQ(got->page, want.contains("page") ? std::optional(want["page"].get<std::string>()) : std::nullopt);
}

TEST(FeedVectors, FileReads) {
  ASSERT_FALSE(vectors().is_discarded()) << "tests/data/feed_vectors.json does not read";
  EXPECT_GT(vectors()["feeds"].size(), 0u);
}

TEST(FeedVectors, EveryFeedGivesItsResult) {
  const UpdateContext context = vector_context();
  for (const Json& v : vectors()["feeds"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    const auto result = verify_feed(v["feed"].get<std::string>(), anchors(v["revoked_keys"].get<std::string>()));
    const std::string expect = v["expect"].get<std::string>();
    // Anything but "ok" is the text of the expected error. Such a vector is done after that check,
    // so it needs none of the result fields read below.
    if (expect != "ok") {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(feed_error_text(result.error()), expect);
      continue;
    }
    ASSERT_TRUE(result.ok()) << feed_error_text(result.error());
    EXPECT_EQ(result->new_revoked_ids, v["new_revoked_ids"].get<std::vector<std::string>>());
    expect_release(v["release"], result->release);
    EXPECT_EQ(offered_entry(result->release, context).has_value(), v["offered"].get<bool>());
    // read takes every id that the feed kept, in feed order, and shown just those that match the
    // context. An item can therefore be valid and still stay hidden.
    std::vector<std::string> read, shown;
    for (const NewsItem& item : result->news) {
      read.push_back(item.id);
      if (news_matches(item, context)) shown.push_back(item.id);
    }
    EXPECT_EQ(read, v["news_ids"].get<std::vector<std::string>>());
    EXPECT_EQ(shown, v["shown_ids"].get<std::vector<std::string>>());
  }
}

TEST(FeedVectors, SignatureStrictness) {
  for (const Json& v : vectors()["signatures"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    const auto msg = from_hex(v["message"].get<std::string>());
    // The result is compared with the vector's flag, so signatures that must be refused are tested
    // the same way as valid ones.
    EXPECT_EQ(ed25519_verify(from_hex(v["signature"].get<std::string>()), msg, key_from_hex(v["key"].get<std::string>())),
              v["valid"].get<bool>());
  }
}

TEST(FeedVectors, KeyIdsAndDigests) {
  for (const Json& v : vectors()["helpers"]["key_ids"]) {
    const std::string id = key_id(key_from_hex(v["key"].get<std::string>()));
    EXPECT_EQ(id, v["id"].get<std::string>());
    // An id that the program makes itself has to pass its own format check.
    EXPECT_TRUE(is_key_id(id));
  }
  for (const Json& v : vectors()["helpers"]["sha256"]) {
    EXPECT_EQ(sha256_hex(v["text"].get<std::string>()), v["hex"].get<std::string>());
  }
}

TEST(FeedVectors, MergeRevokedIds) {
  for (const Json& v : vectors()["helpers"]["merge_revoked_ids"]) {
    // The stored text can be long, so only its first 40 characters label a failure.
    SCOPED_TRACE(v["stored"].get<std::string>().substr(0, 40));
    EXPECT_EQ(merge_revoked_ids(v["stored"].get<std::string>(), v["new"].get<std::vector<std::string>>()),
              v["result"].get<std::string>());
  }
}

TEST(FeedVectors, Versions) {
  const Json& h = vectors()["helpers"];
  for (const Json& v : h["parse_version"]) {
    SCOPED_TRACE(v["text"].get<std::string>());
    const auto version = parse_version(v["text"].get<std::string>());
    // Fatal, because the lines below read through the optional.
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->major, v["version"][0].get<std::uint64_t>());
    EXPECT_EQ(version->minor, v["version"][1].get<std::uint64_t>());
    EXPECT_EQ(version->patch, v["version"][2].get<std::uint64_t>());
    EXPECT_EQ(version->pre, v["pre"].get<std::vector<std::string>>());
  }
  for (const Json& v : h["not_versions"]) {
    EXPECT_FALSE(parse_version(v.get<std::string>()).has_value()) << v.get<std::string>();
  }
  for (const Json& v : h["order"]) {
    const std::string a = v[0].get<std::string>(), b = v[1].get<std::string>();
    SCOPED_TRACE(a + " vs " + b);
    const int want = v[2].get<int>();
    const auto va = parse_version(a), vb = parse_version(b);
    ASSERT_TRUE(va && vb);
    const auto order = compare_versions(*va, *vb);
    // The ordering is turned into -1, 0 or 1 so that it can be compared with the number in the
    // file.
    EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, want);
    const auto back = compare_versions(*vb, *va);
    // Swapping the two must turn the sign around: an order of 1 gives -1, and equal versions stay
    // at 0.
    EXPECT_EQ(back < 0 ? -1 : back > 0 ? 1 : 0, -want);
  }
  for (const Json& v : h["predicates"]) {
    const std::string fn = v[0].get<std::string>(), a = v[1].get<std::string>(), b = v[2].get<std::string>();
    SCOPED_TRACE(fn + "(" + a + ", " + b + ")");
    // Any name other than is_newer_version runs version_at_most, so a third predicate in the file
    // needs its own branch here.
    EXPECT_EQ(fn == "is_newer_version" ? is_newer_version(a, b) : version_at_most(a, b), v[3].get<bool>());
  }
}

}  // namespace
}  // namespace korvel
