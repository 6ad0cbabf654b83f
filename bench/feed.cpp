// Verifying a feed as the update worker gets it: a release, 20 news entries, an endorsed key,
// a signed revocation list and 4 signatures (the first root key's, the second's, the endorsed
// key's and one by a key nobody trusts), so each trusted key tries several signatures.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "feed_test_keys.h"
#include "update/feed.h"

namespace {

using korvel::test_keys::TestKey;

std::string bench_feed() {
  std::string news;
  for (int i = 0; i < 20; ++i) {
    news += fmt::format(R"({}{{"id":"news-{}","until":"2026-12-31","from":"2026-12-01","platforms":["windows-x64"],)"
                        R"("min_version":"1.0.0","link":"https://example.invalid/news/{}",)"
                        R"("text":{{"en":{{"title":"Snow news {}","body":"{}"}},"fr":{{"title":"Neige {}","body":"{}"}}}}}})",
                        i ? "," : "", i, i, i, std::string(200, 'e'), i, std::string(200, 'f'));
  }
  const std::string revoked_id = "0123456789abcdef";
  const std::string revoke_text = "korvel-update-revoke-v1\n" + revoked_id;
  const std::string payload = fmt::format(
      R"({{"schema":1,"keys":[{}],"revoked":{{"ids":["{}"],"by":"{}"}},)"
      R"("release":{{"version":"1.3.0","notes":{{"en":"Faster snow."}},"platforms":{{"windows-x64":{{"url":"https://example.invalid/k.exe",)"
      R"("sha256":"{}","size":4000000}}}}}},"news":[{}]}})",
      korvel::test_keys::endorsement(TestKey::E, TestKey::R2), revoked_id,
      korvel::test_keys::base64(korvel::test_keys::sign(TestKey::R2, revoke_text)), std::string(64, 'a'), news);
  return korvel::test_keys::signed_feed(payload, {TestKey::F, TestKey::E, TestKey::R2, TestKey::R1});
}

void BM_VerifyFeed(benchmark::State& state) {
  const std::string feed = bench_feed();
  korvel::TrustAnchors anchors;
  anchors.signing_keys = {korvel::test_keys::test_key_pair(TestKey::R1).public_key,
                          korvel::test_keys::test_key_pair(TestKey::R2).public_key};
  anchors.endorsing_keys = {anchors.signing_keys[1]};
  anchors.revoked_ids = {"fedcba9876543210"};
  for (auto _ : state) {
    auto result = korvel::verify_feed(feed, anchors);
    if (!result || result->news.size() != 20) state.SkipWithError("the feed did not verify");
    benchmark::DoNotOptimize(result);
  }
  state.counters["feed_bytes"] = static_cast<double>(feed.size());
}
BENCHMARK(BM_VerifyFeed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
