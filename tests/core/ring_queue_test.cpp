#include "core/ring_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace korvel {
namespace {

// At most N wait, in order, also once the places have wrapped around.
TEST(RingQueue, HoldsAtMostNInOrderAcrossTheWrap) {
  RingQueue<int, 4> q;
  EXPECT_EQ(q.room(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.push(i));
  EXPECT_FALSE(q.push(4));
  EXPECT_EQ(q.room(), 0u);
  EXPECT_EQ(q.take_all(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(q.take_all().empty());
  for (int i = 5; i < 8; ++i) EXPECT_TRUE(q.push(i));
  EXPECT_EQ(q.room(), 1u);
  EXPECT_EQ(q.take_all(), (std::vector<int>{5, 6, 7}));
}

// One thread pushes while another takes: every value arrives once, in order.
TEST(RingQueue, AProducerAndAConsumerLoseNothing) {
  constexpr int COUNT = 200000;
  RingQueue<int, 64> q;
  std::thread producer([&] {
    for (int i = 0; i < COUNT; ++i) {
      while (!q.push(i)) std::this_thread::yield();
    }
  });
  std::vector<int> got;
  while (got.size() < static_cast<std::size_t>(COUNT)) {
    for (const int v : q.take_all()) got.push_back(v);
  }
  producer.join();
  for (int i = 0; i < COUNT; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace korvel
