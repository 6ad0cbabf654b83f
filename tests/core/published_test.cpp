#include "core/published.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace korvel {
namespace {

TEST(Published, TheReaderSeesTheLastPublishedValue) {
  Published<std::vector<int>> p;
  EXPECT_TRUE(p.read([](const std::vector<int>& v) { return v.empty(); }));
  p.publish({1, 2});
  p.publish({3});
  EXPECT_EQ(p.read([](const std::vector<int>& v) { return v; }), (std::vector<int>{3}));
}

// The writer publishes while the reader reads: every read finds one whole published value, never
// a freed one (ASan watches the frees natively), and the values come in the order published.
TEST(Published, EveryReadFindsAWholeValueWhileTheWriterPublishes) {
  constexpr int ROUNDS = 20000;
  Published<std::vector<int>> p;
  p.publish({0, 0, 0});
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> backwards{0};
  std::thread reader([&] {
    int last = 0;
    while (!done.load()) {
      p.read([&](const std::vector<int>& v) {
        if (v.size() != 3 || v[0] != v[1] || v[1] != v[2]) ++torn;
        if (!v.empty() && v[0] < last) ++backwards;
        if (!v.empty()) last = v[0];
      });
    }
  });
  for (int i = 1; i <= ROUNDS; ++i) p.publish({i, i, i});
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
}

}  // namespace
}  // namespace korvel
