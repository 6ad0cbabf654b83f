// Writes the update-feed test vectors: every scenario of the feed's format signed with the test
// keys, with the result each must give, and the tables of the feed helpers. The expectations are
// written out here by hand, never computed by the code under test; the tests read the file
// natively and under Wine.
//
//   feed_vectors <output file>
//
// Ed25519 signatures are deterministic, so the output is the same on every run; a test checks
// that the committed file is what this program writes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "feed_test_keys.h"

namespace {

using namespace korvel::test_keys;
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// The day that shown_ids is worked out for; main writes it to the output as well. The news cases
// hold literal dates one day to either side of it, so moving it means moving those dates and
// checking shown_ids again.
constexpr std::string_view kToday = "2026-12-15";

// Ends the program with status 1. main opens the output only after the cases and tables are built,
// so a failure while building them leaves an earlier output file untouched.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "feed_vectors: %s\n", why.c_str());
  std::exit(1);
}

// Decodes a hex literal of the tables. An odd number of digits or a character that is not
// hexadecimal ends the program, so a mistyped literal can't reach the output. Empty text gives an
// empty vector, which the first RFC test needs for its message.
Bytes from_hex(std::string_view hex) {
  if (hex.empty()) return {};
  Bytes out(hex.size() / 2);
  std::size_t len = 0;
  if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &len, nullptr) != 0 || len != out.size()) {
    fail("bad hex in the table");
  }
  return out;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string pk_hex(TestKey key) { return hex(test_key_pair(key).public_key); }

// A key's id is the first 8 bytes of the SHA-256 of the raw key bytes, as 16 hex digits.
// helper_tables checks this against fixed key and id pairs.
std::string id_of(std::span<const std::uint8_t> key) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), key.data(), key.size());
  return hex(digest).substr(0, 16);
}

std::string id_of(TestKey key) { return id_of(test_key_pair(key).public_key); }

// The text a feed signature covers: a prefix line, then the payload's own bytes, not their base64
// form. Payloads that differ only in blanks therefore need different signatures.
std::string message(std::string_view payload) { return "korvel-update-v1\n" + std::string(payload); }

std::string sig(TestKey key, std::string_view payload) { return base64(sign(key, message(payload))); }

// Turns text into a JSON string literal with its escapes. A payload holding a raw line break still
// gives a well-formed envelope, so the reader meets the break in the decoded string and not as a
// JSON error.
std::string quoted(const std::string& text) { return Json(text).dump(); }

// An envelope from its parts, written as given.
std::string envelope(const std::string& payload_b64, const std::vector<std::string>& sig_elements) {
  std::string sigs;
  for (const auto& s : sig_elements) sigs += (sigs.empty() ? "" : ",") + s;
  return "{\"payload\":" + quoted(payload_b64) + ",\"sigs\":[" + sigs + "]}";
}

std::string feed(std::string_view payload, std::initializer_list<TestKey> signers) { return signed_feed(payload, signers); }

// A "revoked" member: the ids as given (JSON text) and a signature by `by` over `signed_ids`.
std::string revoked(const std::string& ids_json, TestKey by, std::string_view signed_ids) {
  const std::string text = "korvel-update-revoke-v1\n" + std::string(signed_ids);
  return "\"revoked\":{\"ids\":" + ids_json + ",\"by\":" + quoted(base64(sign(by, text))) + "}";
}

std::string ids_json(const std::vector<std::string>& ids) { return Json(ids).dump(); }

// Joins with commas in the order given, without sorting or removing repeats. Where a case needs
// the canonical form, the caller must sort the ids first.
std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

// One feed with its expected outcome. The defaults describe a feed that is accepted but has no
// release, no news and nothing newly revoked, so a case sets just what differs from that.
struct Case {
  std::string name;
  // The whole envelope text, as the reader receives it.
  std::string feed;
  std::string expect;  // "ok" or the refusal's text
  // The stored list the reader starts with, joined by commas, before this feed adds to it.
  std::string revoked_keys;
  // Only ids the feed adds: one already in revoked_keys is left out, even if the feed lists it
  // again.
  std::vector<std::string> new_revoked_ids;
  Json release = nullptr;  // what the release reads as, or null
  bool offered = false;    // to version 1.2.4 on windows-x64
  std::vector<std::string> news_ids;   // the entries that read, in feed order
  std::vector<std::string> shown_ids;  // those news_matches shows on kToday to 1.2.4
};

Json to_json(const Case& c) {
  Json j;
  j["name"] = c.name;
  j["feed"] = c.feed;
  j["revoked_keys"] = c.revoked_keys;
  j["expect"] = c.expect;
  // The remaining members are written for accepted feeds only. A release or news list set on a
  // refused case would be dropped here without notice.
  if (c.expect == "ok") {
    j["release"] = c.release;
    j["offered"] = c.offered;
    j["news_ids"] = c.news_ids;
    j["shown_ids"] = c.shown_ids;
    j["new_revoked_ids"] = c.new_revoked_ids;
  }
  return j;
}

// Starting point for both kinds of case: ok() calls it with "ok" as the expected text and then
// adds the new ids.
Case refused(std::string name, std::string feed_text, std::string expect) {
  Case c;
  c.name = std::move(name);
  c.feed = std::move(feed_text);
  c.expect = std::move(expect);
  return c;
}

Case ok(std::string name, std::string feed_text, std::vector<std::string> new_ids = {}) {
  Case c = refused(std::move(name), std::move(feed_text), "ok");
  c.new_revoked_ids = std::move(new_ids);
  return c;
}

// The size is a 64-bit unsigned number so that 18446744073709551615, the largest one the cases
// use, is written exactly and not rounded as a floating-point value.
Json asset(const std::string& url, const std::string& sha, std::uint64_t size) {
  return Json{{"url", url}, {"sha256", sha}, {"size", size}};
}

// Sixteen hex digits made from a number, for lists of made-up key ids.
std::string made_up_id(unsigned n) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016x", n * 0x9e3779b9u);
  return buf;
}

// Builds the cases in numbered groups. A refused case is otherwise well formed where it can be, so
// that the one defect in its name decides the result. Most accepted cases carry a root signature,
// which keeps the feed readable while the part under test is ignored or dropped.
std::vector<Case> feed_cases() {
  std::vector<Case> cases;
  const std::string p3 = R"({"schema":1})";
  // A genuine signature over p3. The malformed envelopes below carry it so that the refusal can't
  // be put down to a missing or wrong signature.
  const std::string good_r1 = quoted(sig(TestKey::R1, p3));
  // E becomes a valid signer through this member, which travels inside the same payload that E
  // then signs.
  const std::string keys_e = "\"keys\":[" + endorsement(TestKey::E, TestKey::R2) + "]";

  // 1. The envelope.
  cases.push_back(refused("not JSON", "x", "malformed"));
  cases.push_back(refused("empty object", "{}", "malformed"));
  cases.push_back(refused("a JSON array", "[1]", "malformed"));
  cases.push_back(refused("text after the object", feed(p3, {TestKey::R1}) + "x", "malformed"));
  cases.push_back(refused("payload a number", "{\"payload\":5,\"sigs\":[" + good_r1 + "]}", "malformed"));
  cases.push_back(refused("payload missing", "{\"sigs\":[" + good_r1 + "]}", "malformed"));
  cases.push_back(refused("payload with a star", envelope("eyJzY2hl*bWEiOjF9", {good_r1}), "malformed"));
  cases.push_back(refused("payload with an inner line break", envelope("eyJzY2hl\nbWEiOjF9", {good_r1}), "malformed"));
  cases.push_back(refused("payload with url-safe characters", envelope("eyJzY2hl-_bWEiOjF9", {good_r1}), "malformed"));
  cases.push_back(refused("no sigs", "{\"payload\":" + quoted(base64(p3)) + "}", "malformed"));
  cases.push_back(refused("sigs a string", "{\"payload\":" + quoted(base64(p3)) + ",\"sigs\":" + good_r1 + "}", "malformed"));

  // 2. No trusted signature.
  cases.push_back(refused("sigs empty", feed(p3, {}), "signature"));
  cases.push_back(refused("signed only by an unendorsed key", feed(p3, {TestKey::F}), "signature"));
  // The key and the payload are right here, but the prefix line was not signed. Accepting this
  // would let a signature made for some other purpose pass as one for a feed.
  cases.push_back(refused("signature without the prefix",
                          envelope(base64(p3), {quoted(base64(sign(TestKey::R1, p3)))}), "signature"));
  cases.push_back(refused("signature over the payload written otherwise",
                          envelope(base64(R"({ "schema": 1 })"), {good_r1}), "signature"));
  cases.push_back(refused("signature of another payload's prefix only",
                          envelope(base64(p3), {quoted(base64(sign(TestKey::R1, "korvel-update-v1\n")))}), "signature"));

  // 3, 4. Root keys.
  cases.push_back(ok("signed by the first root key", feed(p3, {TestKey::R1})));
  cases.push_back(ok("signed by the second root key", feed(p3, {TestKey::R2})));
  // One byte short of the 64 that an Ed25519 signature has. It is still valid base64, so it has to
  // be rejected by its length.
  Bytes short_sig = sign(TestKey::R1, message(p3));
  short_sig.pop_back();
  // The good signature comes last, so a reader that stops at the first unusable element would fail
  // this case.
  cases.push_back(ok("bad signature elements are skipped",
                     envelope(base64(p3), {"5", "\"!!\"", quoted(base64(short_sig)), "null", good_r1})));
  {
    // The first 64 bytes are a valid signature. A reader that ignored the extra byte would accept
    // the feed.
    Bytes long_sig = sign(TestKey::R1, message(p3));
    long_sig.push_back(0);
    cases.push_back(refused("a 65-byte signature does not verify", envelope(base64(p3), {quoted(base64(long_sig))}),
                            "signature"));
  }

  // 5, 6. Endorsed keys.
  {
    const std::string p = "{\"schema\":1," + keys_e + "}";
    cases.push_back(ok("signed by a key the root key endorsed", feed(p, {TestKey::E})));
  }
  {
    // The self-signed entry grants nothing, and the repeated one does no harm: the single good
    // endorsement by R2 is enough to make E a signer.
    const std::string p = "{\"schema\":1,\"keys\":[" + endorsement(TestKey::E, TestKey::E) + "," +
                          endorsement(TestKey::E, TestKey::R2) + "," + endorsement(TestKey::E, TestKey::R2) + "]}";
    cases.push_back(ok("a repeated and a self-signed endorsement", feed(p, {TestKey::E})));
  }
  {
    // R1 may sign feeds but not endorse keys; only R2 does both. The endorsement itself is
    // correctly signed, so what fails is the role of the key that made it.
    const std::string p = "{\"schema\":1,\"keys\":[" + endorsement(TestKey::E2, TestKey::R1) + "]}";
    cases.push_back(refused("endorsed by the first root key, which does not endorse", feed(p, {TestKey::E2}), "signature"));
  }
  {
    std::string e = endorsement(TestKey::E, TestKey::R2);
    // Skips the six characters of "by":" to reach the first base64 character of the signature.
    // This relies on endorsement() writing the member without blanks.
    const std::size_t by = e.find("\"by\":\"") + 6;
    // Swaps that character for another letter of the base64 alphabet, one that is sure to differ.
    // The entry still decodes to the right length, so only the signature check can reject it.
    e[by] = e[by] == 'A' ? 'B' : 'A';
    const std::string p = "{\"schema\":1,\"keys\":[" + e + "]}";
    cases.push_back(refused("endorsement corrupted", feed(p, {TestKey::E}), "signature"));
  }
  for (const int length : {31, 33}) {
    const KeyPair e = test_key_pair(TestKey::E);
    Bytes key(e.public_key.begin(), e.public_key.end());
    // Cuts E's key to 31 bytes or adds one byte to make 33. In the longer form the first 32 bytes
    // are E's real key, so a reader that cut it to size would wrongly trust E.
    key.resize(length, 0x42);
    // The signature is made by R2 over exactly the odd-sized key, so the endorsement is genuine
    // and the length alone makes it useless.
    Bytes text = bytes_of("korvel-update-key-v1\n");
    text.insert(text.end(), key.begin(), key.end());
    const std::string entry = "{\"key\":" + quoted(base64(key)) + ",\"by\":" + quoted(base64(sign(TestKey::R2, text))) + "}";
    const std::string p = "{\"schema\":1,\"keys\":[" + entry + "]}";
    cases.push_back(refused(std::to_string(length) + "-byte endorsed key", feed(p, {TestKey::E}), "signature"));
  }
  {
    const std::string p = "{\"schema\":1,\"keys\":[5,{\"key\":1,\"by\":\"\"},{\"key\":\"!\"}," +
                          endorsement(TestKey::E, TestKey::R2) + "]}";
    cases.push_back(ok("bad keys elements are skipped", feed(p, {TestKey::E})));
  }

  // 7-11. Revocations and revoked signers.
  const std::string e_id = id_of(TestKey::E);
  {
    // R2 endorses E and revokes it in the same payload, and the revocation wins. Alone, E gives
    // "revoked key" and not "signature", because its signature does verify. With R1 as a second
    // signer the feed is accepted and E's id is reported as new.
    const std::string p = "{\"schema\":1," + keys_e + "," + revoked(ids_json({e_id}), TestKey::R2, e_id) + "}";
    cases.push_back(refused("revoked signer alone", feed(p, {TestKey::E}), "revoked key"));
    cases.push_back(ok("revoked signer and the first root key", feed(p, {TestKey::E, TestKey::R1}), {e_id}));
  }
  {
    const std::string p = "{\"schema\":1," + keys_e + "}";
    Case c = refused("signer revoked in the stored list", feed(p, {TestKey::E}), "revoked key");
    c.revoked_keys = e_id;
    cases.push_back(c);
    // Nothing is expected as newly revoked here, since the payload has no revoked member and E's
    // id was in the stored list before.
    Case d = ok("stored revoked signer and the second root key", feed(p, {TestKey::E, TestKey::R2}));
    d.revoked_keys = e_id;
    cases.push_back(d);
    Case e = refused("stored list with empty pieces", feed(p, {TestKey::E}), "revoked key");
    e.revoked_keys = ",,0123456789abcdef,," + e_id + ",";
    cases.push_back(e);
    // Pieces are not trimmed, so " <id>" is no id.
    Case f = ok("stored id after a blank", feed(p, {TestKey::E}));
    f.revoked_keys = "0123456789abcdef, " + e_id;
    cases.push_back(f);
  }
  {
    // The stored list never revokes the key that endorses: its signature alone still counts.
    const std::string p = "{\"schema\":1}";
    Case c = ok("second root key in the stored list, signing alone", feed(p, {TestKey::R2}));
    c.revoked_keys = id_of(TestKey::R2);
    cases.push_back(c);
    Case d = refused("first root key in the stored list, signing alone", feed(p, {TestKey::R1}), "revoked key");
    d.revoked_keys = id_of(TestKey::R1);
    cases.push_back(d);
  }
  {
    // A list that names the endorsing key refuses the whole feed, even though R1's signature is
    // good and R1 is not named. Here a signature by an unrevoked key does not rescue the feed,
    // unlike in the cases around it.
    const std::string r2 = id_of(TestKey::R2);
    const std::string p = "{\"schema\":1," + revoked(ids_json({r2}), TestKey::R2, r2) + "}";
    cases.push_back(refused("revokes the second root key", feed(p, {TestKey::R1}), "revokes the root key"));
    cases.push_back(refused("revokes the second root key, which signed too", feed(p, {TestKey::R1, TestKey::R2}),
                            "revokes the root key"));
  }
  {
    // R1 has no such protection: R2 can revoke it. The feed that does so must also carry R2's
    // signature, since R1 stops counting at once.
    const std::string r1 = id_of(TestKey::R1);
    const std::string p = "{\"schema\":1," + revoked(ids_json({r1}), TestKey::R2, r1) + "}";
    cases.push_back(refused("first root key revoked, signing alone", feed(p, {TestKey::R1}), "revoked key"));
    cases.push_back(ok("first root key revoked, the second signs too", feed(p, {TestKey::R1, TestKey::R2}), {r1}));
  }
  {
    // The list is dropped because R1 may not revoke, yet R1's signature on the feed still counts.
    // The result is an accepted feed that revokes nothing.
    const std::string p = "{\"schema\":1," + revoked(ids_json({e_id}), TestKey::R1, e_id) + "}";
    cases.push_back(ok("revocation signed by the first root key is ignored", feed(p, {TestKey::R1})));
  }

  // 12-17. The revocation list's signed form.
  const std::string f_id = id_of(TestKey::F);
  {
    std::vector<std::string> sorted = {e_id, f_id};
    std::sort(sorted.begin(), sorted.end());
    // The signed text is the ids sorted, without repeats and joined by commas. The payload lists
    // f, e, f, e, while the signature covers each id once in ascending order. The new ids are
    // expected in that same order.
    const std::string p = "{\"schema\":1," + revoked(ids_json({f_id, e_id, f_id, e_id}), TestKey::R2, joined(sorted)) + "}";
    cases.push_back(ok("ids unsorted and repeated, signed in canonical form", feed(p, {TestKey::R1}), sorted));
    // Swapping the two sorted ids gives the wrong order whichever of them is smaller, so the case
    // holds even if the test keys change. A list whose signature does not fit is ignored, and R1's
    // signature keeps the feed accepted.
    const std::vector<std::string> unsorted = {sorted[1], sorted[0]};
    const std::string q = "{\"schema\":1," + revoked(ids_json(unsorted), TestKey::R2, joined(unsorted)) + "}";
    cases.push_back(ok("signed over the unsorted ids", feed(q, {TestKey::R1})));
    const std::string r = "{\"schema\":1," + revoked(ids_json(sorted), TestKey::R2, joined(sorted) + ",") + "}";
    cases.push_back(ok("signed with a trailing comma", feed(r, {TestKey::R1})));
  }
  {
    std::string upper = f_id;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // If the id held digits only, upper-casing would leave it unchanged and the cases below would
    // hold a valid list. The program stops rather than write expectations that no longer fit.
    if (upper == f_id) fail("the id of F has no letters");
    const std::string p = "{\"schema\":1," + revoked(ids_json({e_id, upper}), TestKey::R2, joined({e_id, upper})) + "}";
    cases.push_back(ok("an upper-case id voids the list", feed(p, {TestKey::R1})));
    const std::string q = "{\"schema\":1," + revoked(ids_json({e_id, "0123456789abcdeg"}), TestKey::R2,
                                                    joined({"0123456789abcdeg", e_id})) + "}";
    cases.push_back(ok("a non-hexadecimal id voids the list", feed(q, {TestKey::R1})));
    const std::string r = "{\"schema\":1," + revoked(ids_json({e_id, "0123456789abcde"}), TestKey::R2,
                                                    joined({"0123456789abcde", e_id})) + "}";
    cases.push_back(ok("a 15-character id voids the list", feed(r, {TestKey::R1})));
    // Signed over the list as it would read with the bad id left out: the list is still void,
    // so the signer it names stays trusted and nothing new is revoked.
    const std::string s = "{\"schema\":1," + keys_e + "," +
                          revoked(ids_json({e_id, upper}), TestKey::R2, e_id) + "}";
    cases.push_back(ok("an upper-case id voids the list signed without it", feed(s, {TestKey::E})));
    const std::string t = "{\"schema\":1," + keys_e + "," +
                          revoked(ids_json({"0123456789abcdeg", e_id}), TestKey::R2, e_id) + "}";
    cases.push_back(ok("a non-hexadecimal id voids the list signed without it", feed(t, {TestKey::E})));
  }
  {
    std::vector<std::string> seventy;
    for (unsigned i = 1; i <= 70; ++i) seventy.push_back(made_up_id(i));
    // The reader takes the first 64 ids in the order listed and sorts them afterwards. Sorting all
    // 70 and then cutting to 64 would pick a different set, so the copy is made before the sort.
    std::vector<std::string> first(seventy.begin(), seventy.begin() + 64);
    std::sort(first.begin(), first.end());
    std::vector<std::string> all = seventy;
    std::sort(all.begin(), all.end());
    const std::string p = "{\"schema\":1," + revoked(ids_json(seventy), TestKey::R2, joined(first)) + "}";
    cases.push_back(ok("70 ids, signed over the first 64", feed(p, {TestKey::R1}), first));
    const std::string q = "{\"schema\":1," + revoked(ids_json(seventy), TestKey::R2, joined(all)) + "}";
    cases.push_back(ok("70 ids, signed over all 70", feed(q, {TestKey::R1})));
    // An element past the 64th is not read, so its kind does not matter.
    std::vector<std::string> sixty_four(seventy.begin(), seventy.begin() + 64);
    // Removes the closing bracket of the 64-element array and appends one more element. The
    // signature and the expected ids are those of the first 64 alone.
    const std::string tail = ids_json(sixty_four).substr(0, ids_json(sixty_four).size() - 1) + ",\"NOT-AN-ID\"]";
    const std::string r = "{\"schema\":1," + revoked(tail, TestKey::R2, joined(first)) + "}";
    cases.push_back(ok("a bad 65th id is not read", feed(r, {TestKey::R1}), first));
  }
  {
    // Elements that are not strings are left out and the rest of the list stands, signed without
    // them. A string that is not a valid id voids the whole list instead, as the cases above show.
    const std::string p = "{\"schema\":1," + revoked("[1,null," + quoted(e_id) + "]", TestKey::R2, e_id) + "}";
    cases.push_back(ok("non-string ids are skipped", feed(p, {TestKey::R1}), {e_id}));
    const std::string q = "{\"schema\":1," + revoked("[]", TestKey::R2, "") + "}";
    cases.push_back(ok("an empty signed list", feed(q, {TestKey::R1})));
    const std::string r = "{\"schema\":1,\"revoked\":{\"ids\":" + ids_json({e_id}) + ",\"by\":5}}";
    cases.push_back(ok("a list whose by is not a string", feed(r, {TestKey::R1})));
    const std::string s = "{\"schema\":1,\"revoked\":[" + quoted(e_id) + "]}";
    cases.push_back(ok("revoked not an object", feed(s, {TestKey::R1})));
  }
  {
    const std::string x = "0123456789abcdef";
    const std::string y = "fedcba9876543210";
    const std::string p = "{\"schema\":1," + revoked(ids_json({y, x}), TestKey::R2, joined({x, y})) + "}";
    // The payload revokes x and y. With x stored, only y is new; with both stored, in either
    // order, nothing is.
    Case c = ok("one of two revocations already stored", feed(p, {TestKey::R1}), {y});
    c.revoked_keys = x;
    cases.push_back(c);
    Case d = ok("revocations all stored already", feed(p, {TestKey::R1}));
    d.revoked_keys = y + "," + x;
    cases.push_back(d);
  }

  // 18, 19. The payload itself.
  cases.push_back(refused("signed payload that is not JSON", feed("not json", {TestKey::R1}), "malformed"));
  cases.push_back(refused("unsigned payload that is not JSON", feed("not json", {}), "signature"));
  // The schema must be the integer 1: the string "1" and the floating-point 1.0 are refused. A
  // payload that is JSON but no object, or that lacks the member, also gives "schema" and not
  // "malformed".
  for (const auto& [name, p] : std::vector<std::pair<std::string, std::string>>{
           {"schema 2", R"({"schema":2})"},
           {"schema the string 1", R"({"schema":"1"})"},
           {"schema 1.0", R"({"schema":1.0})"},
           {"schema -1", R"({"schema":-1})"},
           {"schema missing", R"({"release":{}})"},
           {"payload an array", "[1]"},
           {"payload an empty object", "{}"},
       }) {
    cases.push_back(refused(name, feed(p, {TestKey::R1}), "schema"));
  }
  cases.push_back(ok("duplicate schema members: the last counts", feed(R"({"schema":2,"schema":1})", {TestKey::R1})));

  // 20. base64 forms that decode alike. 13 payload bytes need two "=".
  {
    // The blank after the colon makes the payload 13 bytes long: four groups of three and one byte
    // over, so 20 base64 characters ending in "==". The program stops if an edit to the payload
    // loses that.
    const std::string p = R"({"schema": 1})";
    const std::string b64 = base64(p);
    if (!b64.ends_with("==")) fail("the padding case lost its padding");
    const std::string s = sig(TestKey::R1, p);
    const std::string bare = b64.substr(0, b64.size() - 2);
    cases.push_back(ok("canonical padding", envelope(b64, {quoted(s)})));
    // A 64-byte signature also leaves one byte over, giving 88 characters with "==" at the end, so
    // cutting two characters removes just its padding.
    cases.push_back(ok("no padding", envelope(bare, {quoted(s.substr(0, s.size() - 2))})));
    cases.push_back(ok("extra padding", envelope(bare + "====", {quoted(s + "=")})));
    cases.push_back(ok("blanks around", envelope(" \t" + b64 + "\n ", {quoted(" " + s + " ")})));
    // Padding counts as such only at the end; an equals sign after the first four characters makes
    // the payload unreadable.
    cases.push_back(refused("padding inside", envelope(b64.substr(0, 4) + "=" + b64.substr(4), {quoted(s)}), "malformed"));
  }

  // 21-23. The release.
  const std::string sha = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";
  const std::string sha_lower = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  const std::string url = "https://example.invalid/korvel-1.3.0.exe";
  {
    // The French note is a number, so it is missing from the expected release while the English
    // one stays. The size is the largest 64-bit unsigned value and must come through exactly.
    const std::string p = R"({"schema":1,"release":{"version":"1.3.0","notes":{"en":"Faster snow.","fr":7},)"
                          R"("platforms":{"windows-x64":{"url":")" + url + R"(","sha256":")" + sha +
                          R"(","size":18446744073709551615,"zip":{"url":"https://example.invalid/k.zip","sha256":")" +
                          sha_lower + R"(","size":5}}},"min_from":"1.0.0","page":"https://example.invalid/1.3.0"}})";
    Case c = ok("release with an upper-case digest", feed(p, {TestKey::R1}));
    c.release = {{"version", "1.3.0"},
                 {"notes", {{"en", "Faster snow."}}},
                 {"platforms", {{"windows-x64", asset(url, sha_lower, 18446744073709551615ull)}}},
                 {"min_from", "1.0.0"},
                 {"page", "https://example.invalid/1.3.0"}};
    c.release["platforms"]["windows-x64"]["zip"] = asset("https://example.invalid/k.zip", sha_lower, 5);
    c.offered = true;
    cases.push_back(c);
  }
  // Each entry but the last has one defect that makes it unreadable. The platform is then dropped
  // while the release itself still reads. 2^64 is one more than the largest size that fits. The
  // digest that is not hexadecimal is 63 good digits and a "g", so its length is right and only
  // the character is wrong.
  for (const auto& [name, entry] : std::vector<std::pair<std::string, std::string>>{
           {"size -1", R"("windows-x64":{"url":")" + url + R"(","sha256":")" + sha_lower + R"(","size":-1})"},
           {"size 12.5", R"("windows-x64":{"url":")" + url + R"(","sha256":")" + sha_lower + R"(","size":12.5})"},
           {"size 2^64", R"("windows-x64":{"url":")" + url + R"(","sha256":")" + sha_lower + R"(","size":18446744073709551616})"},
           {"size a string", R"("windows-x64":{"url":")" + url + R"(","sha256":")" + sha_lower + R"(","size":"5"})"},
           {"plain http", R"("windows-x64":{"url":"http://example.invalid/k.exe","sha256":")" + sha_lower + R"(","size":5})"},
           {"digest of 63 digits", R"("windows-x64":{"url":")" + url + R"(","sha256":")" + sha_lower.substr(1) + R"(","size":5})"},
           {"digest not hexadecimal", R"("windows-x64":{"url":")" + url + R"(","sha256":")" + sha_lower.substr(1) + R"(g","size":5})"},
           {"only another platform", R"("linux-x64":{"url":")" + url + R"(","sha256":")" + sha_lower + R"(","size":5})"},
       }) {
    const std::string p = R"({"schema":1,"release":{"version":"1.3.0","platforms":{)" + entry + "}}}";
    Case c = ok("release not offered: " + name, feed(p, {TestKey::R1}));
    // Starts as an empty object, since a default Json would be written as null. The linux-x64
    // entry is sound and so remains in the release, but it gives a windows-x64 reader nothing to
    // offer.
    Json platforms = Json::object();
    if (name == "only another platform") platforms["linux-x64"] = asset(url, sha_lower, 5);
    c.release = {{"version", "1.3.0"}, {"platforms", platforms}};
    cases.push_back(c);
  }
  {
    const std::string entry = R"({"url":")" + url + R"(","sha256":")" + sha_lower + R"(","size":5})";
    // In the raw string the \n is a JSON escape, so the reader gets a real line break after the
    // version and trims it together with the leading blank.
    const std::string p = R"({"schema":1,"release":{"version":" 1.3.0\n","platforms":{"windows-x64":)" + entry + "}}}";
    Case c = ok("release version with white space around it", feed(p, {TestKey::R1}));
    c.release = {{"version", "1.3.0"}, {"platforms", {{"windows-x64", asset(url, sha_lower, 5)}}}};
    c.offered = true;
    cases.push_back(c);
    // These releases read completely, so they are expected in full; just the offer is withheld. A
    // pre-release of the running version counts as older than it: 1.2.4-rc.1 comes before 1.2.4.
    for (const auto& [name, version] : std::vector<std::pair<std::string, std::string>>{
             {"an older release", "1.2.3"}, {"the running version", "1.2.4"}, {"its own pre-release", "1.2.4-rc.1"}}) {
      const std::string q = R"({"schema":1,"release":{"version":")" + version + R"(","platforms":{"windows-x64":)" + entry + "}}}";
      Case d = ok("not offered: " + name, feed(q, {TestKey::R1}));
      d.release = {{"version", version}, {"platforms", {{"windows-x64", asset(url, sha_lower, 5)}}}};
      cases.push_back(d);
    }
    // A version needs three numbers. "1.3" makes the whole release null, not just unoffered, while
    // the feed is still accepted.
    const std::string q = R"({"schema":1,"release":{"version":"1.3","platforms":{"windows-x64":)" + entry + "}}}";
    cases.push_back(ok("a release whose version does not parse is no release", feed(q, {TestKey::R1})));
    // A two-part min_from, a page that is not https and notes that are not an object are dropped
    // one by one. None of them stops the release from being offered.
    const std::string r = R"({"schema":1,"release":{"version":"1.3.0","platforms":{"windows-x64":)" + entry +
                          R"(},"min_from":"1.0","page":"http://example.invalid/","notes":"x"}})";
    Case e = ok("unreadable optional release members are dropped", feed(r, {TestKey::R1}));
    e.release = {{"version", "1.3.0"}, {"platforms", {{"windows-x64", asset(url, sha_lower, 5)}}}};
    e.offered = true;
    cases.push_back(e);
  }

  // 24. News, read and filtered on kToday for version 1.2.4.
  {
    // Builds one entry with an English text. extra is raw JSON that must begin with its own comma,
    // because it is added after the last fixed member.
    const auto item = [](const std::string& id, const std::string& extra, std::string_view until = "2026-12-31") {
      return R"({"id":")" + id + R"(","until":")" + std::string(until) +
             R"(","text":{"en":{"title":"T","body":"B"}})" + extra + "}";
    };
    const std::string id65(65, 'a');
    // Reading and showing are separate steps. Left out on reading are entries without an English
    // title, with an unreadable date, or with an id that is too long or holds a blank or a dot.
    // Dates, versions and platforms only decide whether an entry that reads is shown. The number 3
    // in a platforms list is skipped.
    const std::string news = "[" + item("today", "", kToday) + "," +
                             item("tomorrow", R"(,"from":"2026-12-16")") + "," +
                             R"({"id":"german","until":"2026-12-31","text":{"de":{"title":"T","body":"B"}}},)" +
                             item(id65, "") + "," + item("min-2", R"(,"min_version":"2.0.0")") + "," +
                             item("max-1_2", R"(,"max_version":"1.2")") + "," +
                             item("max-1_2_4", R"(,"max_version":"1.2.4","platforms":["windows-x64",3])") + "," +
                             item("a b", "") + "," + item("a.b", "") + "," +
                             R"({"id":"undated","until":"9","text":{"en":{"title":"T","body":"B"}}},)" +
                             item("mac", R"(,"platforms":["macos-arm64"])") + "," +
                             R"({"id":"no-title","until":"2026-12-31","text":{"en":{"body":"B"}}},)" +
                             R"(5,{"id":"yesterday","until":"2026-12-14","text":{"en":{"title":"T","body":"B"}}})" +
                             "]";
    Case c = ok("news filtering", feed(R"({"schema":1,"news":)" + news + "}", {TestKey::R1}));
    // Seven entries read but two are shown. The last day and max_version are both inclusive, so
    // "today" and "max-1_2_4" pass for 1.2.4. A max_version of "1.2" does not parse and hides its
    // entry rather than lifting the limit.
    c.news_ids = {"today", "tomorrow", "min-2", "max-1_2", "max-1_2_4", "mac", "yesterday"};
    c.shown_ids = {"today", "max-1_2_4"};
    cases.push_back(c);
  }

  // 25. Ed25519 strictness: S + L verifies under a lax check, not under RFC 8032's.
  {
    Bytes s = sign(TestKey::R1, message(p3));
    static constexpr std::uint8_t kL[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    // Adds L to S in place. S is the second half of the signature, bytes 32 to 63, lowest byte
    // first. Each step keeps the low eight bits and passes the rest on: 0xff + 0xed = 0x1ec stores
    // 0xec and carries 1. S is below L and L is below 2^253, so the sum fits in 32 bytes and no
    // carry is left at the end.
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
      carry += s[32 + i] + kL[i];
      s[32 + i] = static_cast<std::uint8_t>(carry);
      carry >>= 8;
    }
    cases.push_back(refused("signature with S + L", envelope(base64(p3), {quoted(base64(s))}), "signature"));
  }
  return cases;
}

// RFC 8032 section 7.1 tests 1 and 2, and two forgeries a lax verifier accepts.
Json signature_cases() {
  struct Rfc {
    const char* name;
    const char* seed;
    const char* pk;
    const char* msg;
    const char* sig;
  };
  const Rfc rfc[] = {
      {"RFC 8032 test 1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"RFC 8032 test 2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  Json out = Json::array();
  for (const Rfc& r : rfc) {
    // The table's literals are checked against the library before they are written.
    std::array<std::uint8_t, 32> pk{};
    std::array<std::uint8_t, 64> sk{};
    // Derives the key pair from the seed and signs the message again. Both the public key and the
    // signature must match the literals, or the program stops before any output is written.
    crypto_sign_seed_keypair(pk.data(), sk.data(), from_hex(r.seed).data());
    const Bytes msg = from_hex(r.msg);
    Bytes s(64);
    crypto_sign_detached(s.data(), nullptr, msg.data(), msg.size(), sk.data());
    if (hex(pk) != r.pk || hex(s) != r.sig) fail(std::string("the table disagrees with ") + r.name);
    out.push_back({{"name", r.name}, {"key", r.pk}, {"message", r.msg}, {"signature", r.sig}, {"valid", true}});
  }
  // The signature is the real one for the message 72; changing that single byte to 73 must make it
  // invalid.
  out.push_back({{"name", "RFC 8032 test 2 over another message"}, {"key", rfc[1].pk}, {"message", "73"},
                 {"signature", rfc[1].sig}, {"valid", false}});
  // With the neutral element as the key and as R, and S = 0, every message "verifies" unless
  // small-order points are refused.
  const std::string identity = "0100000000000000000000000000000000000000000000000000000000000000";
  out.push_back({{"name", "small-order key"}, {"key", identity}, {"message", "72"},
                 {"signature", identity + std::string(64, '0')}, {"valid", false}});
  out.push_back({{"name", "all-zero key"}, {"key", std::string(64, '0')}, {"message", ""},
                 {"signature", rfc[0].sig}, {"valid", false}});
  return out;
}

Json helper_tables() {
  Json t;
  t["key_ids"] = Json::array({
      {{"key", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"}, {"id", "21fe31dfa154a261"}},
      {{"key", "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8"}, {"id", "56475aa75463474c"}},
  });
  // Recomputes each id from its key. A mismatch means that either a literal or id_of is wrong, and
  // the feed cases depend on id_of too.
  for (const auto& k : t["key_ids"]) {
    if (id_of(from_hex(k["key"].get<std::string>())) != k["id"]) fail("the key id table is wrong");
  }
  t["sha256"] = Json::array({
      {{"text", ""}, {"hex", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
      {{"text", "abc"}, {"hex", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}},
  });

  const std::string a = "aaaaaaaaaaaaaaaa", b = "bbbbbbbbbbbbbbbb", c = "cccccccccccccccc";
  std::vector<std::string> sixty_four, seventy;
  // Numbers 1 to 64 go to sixty_four and 65 to 70 to seventy, which thus holds just six ids. all70
  // puts the two together.
  for (unsigned i = 1; i <= 70; ++i) (i <= 64 ? sixty_four : seventy).push_back(made_up_id(i));
  std::vector<std::string> sorted64 = sixty_four;
  std::sort(sorted64.begin(), sorted64.end());
  std::vector<std::string> all70 = sixty_four;
  all70.insert(all70.end(), seventy.begin(), seventy.end());
  std::vector<std::string> sorted70 = all70;
  std::sort(sorted70.begin(), sorted70.end());
  // The result is sorted, and pieces that are not ids are dropped: b, a, an empty piece and XYZ
  // merged with c give a,b,c. A new id is added only once and only if it is not stored, but a
  // repeat already in the stored list stays. At 64 stored ids no more are added, so c is missing
  // from the result; 70 stored ids are all kept, because the limit stops additions and does not
  // shorten the list.
  t["merge_revoked_ids"] = Json::array({
      {{"stored", b + "," + a + ",,XYZ"}, {"new", {c}}, {"result", a + "," + b + "," + c}},
      {{"stored", ""}, {"new", {b, "B" + b.substr(1), a, b}}, {"result", a + "," + b}},
      {{"stored", a + "," + a}, {"new", {a}}, {"result", a + "," + a}},
      {{"stored", " " + a}, {"new", Json::array()}, {"result", ""}},
      {{"stored", joined(sixty_four)}, {"new", {c}}, {"result", joined(sorted64)}},
      {{"stored", joined(all70)}, {"new", {c}}, {"result", joined(sorted70)}},
  });

  // Blanks around the text and leading zeros are accepted. The pre-release parts stay strings, and
  // an empty one between two dots is kept, so rc..1 gives three parts. Json::array() is spelled
  // out because empty braces would not make an array.
  t["parse_version"] = Json::array({
      {{"text", "1.2.4"}, {"version", {1, 2, 4}}, {"pre", Json::array()}},
      {{"text", " 1.2.4 "}, {"version", {1, 2, 4}}, {"pre", Json::array()}},
      {{"text", "1.2.4-beta.2"}, {"version", {1, 2, 4}}, {"pre", {"beta", "2"}}},
      {{"text", "1.2.4-rc..1"}, {"version", {1, 2, 4}}, {"pre", {"rc", "", "1"}}},
      {{"text", "01.002.4"}, {"version", {1, 2, 4}}, {"pre", Json::array()}},
      {{"text", "18446744073709551615.0.0"}, {"version", {18446744073709551615ull, 0, 0}}, {"pre", Json::array()}},
  });
  // Nothing after the hyphen is refused, though an empty part between dots is allowed above. So
  // are a second hyphen, a plus sign, a letter outside ASCII and a number one above the 64-bit
  // maximum.
  t["not_versions"] = Json::array({"1.2", "1.2.4.0", "v1.2.4", "1.2.4-", "1.2.4-rc-1", "1.2.4+7", "", "1..4",
                                   "1.2.-4", "+1.2.4", "1.2.4 x", "18446744073709551616.0.0", "1.2.4-r\u00e9"});
  // a, b, and whether a is less, equal or greater.
  t["order"] = Json::array({
      {"1.2.10", "1.2.9", 1}, {"1.2.4", "1.2.4-rc.1", 1}, {"1.2.4-rc.10", "1.2.4-rc.9", 1},
      {"1.2.4-rc.1", "1.2.4-rc", 1}, {"1.2.4-beta", "1.2.4-1", 1}, {"01.2.4", "1.2.4", 0},
      {"2.0.0", "1.99.99", 1}, {"1.2.4-alpha", "1.2.4-beta", -1}, {"1.2.4-a.b", "1.2.4-a.b", 0},
      {"1.2.4-99999999999999999999", "1.2.4-2", 1},
  });
  // [function, a, b, result]
  t["predicates"] = Json::array({
      {"is_newer_version", "1.3.0", "1.2.4", true}, {"is_newer_version", "1.2.4", "1.2.4", false},
      {"is_newer_version", "1.3", "1.2.4", false}, {"is_newer_version", "1.3.0", "1.3", false},
      {"version_at_most", "1.2.4", "1.2.4", true}, {"version_at_most", "1.2.3", "1.2.4", true},
      {"version_at_most", "1.2.5", "1.2.4", false}, {"version_at_most", "1.3", "1.2.4", false},
      {"version_at_most", "1.2.4", "1.3", false},
  });
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: feed_vectors <output file>");
  // Has to come before feed_cases and the tables, which hash and sign through the library. A
  // negative result is the failure; 1 just means that it was already started.
  if (sodium_init() < 0) fail("libsodium does not start");
  Json out;
  out["today"] = kToday;
  // The running version that the hand-written offered and shown_ids assume. Changing it means
  // working those out again.
  out["version"] = "1.2.4";
  // The keys a reader must be set up with for these results to hold. R2 is in both lists, and R1
  // can sign but neither endorse nor revoke.
  out["anchors"] = {{"signing_keys", {pk_hex(TestKey::R1), pk_hex(TestKey::R2)}},
                    {"endorsing_keys", {pk_hex(TestKey::R2)}}};
  out["feeds"] = Json::array();
  for (const Case& c : feed_cases()) out["feeds"].push_back(to_json(c));
  out["signatures"] = signature_cases();
  out["helpers"] = helper_tables();
  // Binary mode keeps line ends as a single "\n" on Windows too, so the bytes are the same on
  // either platform.
  std::ofstream file(argv[1], std::ios::binary);
  file << out.dump(1) << "\n";
  // Flushing brings a write error to light while it can still be reported. A file that could not
  // be opened is caught here as well, since the stream stays in its failed state.
  if (!file.flush()) fail(std::string("cannot write ") + argv[1]);
  return 0;
}
