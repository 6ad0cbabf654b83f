#include "core/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> shutdown_lines() {
  std::vector<std::string> out;
  for (const std::string& line : test::log_texts()) {
    if (line.starts_with("shutdown: ")) out.push_back(line);
  }
  return out;
}

// Polls for up to 10 s.
template <class F>
bool eventually(F&& done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A body that waits on a condition of its own, as the weather thread does, and is woken
// through on_stop.
struct OwnWait {
  std::mutex mutex;
  std::condition_variable cv;
  bool poked = false;
  void poke() {
    {
      std::lock_guard lock(mutex);
      poked = true;
    }
    cv.notify_all();
  }
};

TEST(Workers, SleepingAndOtherwiseBlockedWorkersStopWhenAskedAndAreJoined) {
  test::ScopedDataDir dir;
  auto own = std::make_shared<OwnWait>();
  std::atomic<int> ended{0};
  {
    Workers workers;
    ASSERT_EQ(std::nullopt, workers.start("sleeper", [&](const StopToken& stop) {
      while (!stop.wait_for(std::chrono::hours(1))) {
      }
      ++ended;
    }));
    std::atomic<bool> waiting{false};
    ASSERT_EQ(std::nullopt, workers.start("own-wait", [&, own](const StopToken& stop) {
      if (!stop.on_stop([own] { own->poke(); })) return;
      waiting = true;
      std::unique_lock lock(own->mutex);
      own->cv.wait(lock, [&] { return own->poked; });
      ++ended;
    }));
    // Only a body that waits already shows that the wake reaches it.
    ASSERT_TRUE(eventually([&] { return waiting.load(); }));
    EXPECT_TRUE(workers.stop_and_join(10s));
    EXPECT_EQ(ended.load(), 2);
  }
  EXPECT_TRUE(shutdown_lines().empty());
}

TEST(Workers, AWorkerThatIgnoresTheStopIsLoggedAndLeftBehindOnceTheBoundPassed) {
  test::ScopedDataDir dir;
  // The stuck body holds its release state itself: it outlives the Workers record.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto gone = std::make_shared<std::atomic<bool>>(false);
  Workers workers;
  ASSERT_EQ(std::nullopt, workers.start("quick", [](const StopToken& stop) { stop.wait_for(std::chrono::hours(1)); }));
  ASSERT_EQ(std::nullopt, workers.start("stuck", [release, gone](const StopToken&) {
    while (!release->load()) std::this_thread::sleep_for(1ms);
    gone->store(true);
  }));
  EXPECT_FALSE(workers.stop_and_join(200ms));
  EXPECT_EQ(shutdown_lines(), std::vector<std::string>{"shutdown: the stuck thread did not stop within 200 ms"});
  // Joined or detached, nothing is left to wait for a second time.
  EXPECT_TRUE(workers.stop_and_join(200ms));
  release->store(true);
  EXPECT_TRUE(eventually([&] { return gone->load(); }));
}

// Each worker's end comes back in start order, timed by the worker itself, so the one that took
// its time shows even when it was joined after a slower one; one left behind has no end.
TEST(Workers, EachWorkersEndIsTimedWhereItHappened) {
  test::ScopedDataDir dir;
  auto release = std::make_shared<std::atomic<bool>>(false);
  Workers workers;
  ASSERT_EQ(std::nullopt, workers.start("slow", [](const StopToken&) { std::this_thread::sleep_for(150ms); }));
  ASSERT_EQ(std::nullopt, workers.start("quick", [](const StopToken& stop) { stop.wait_for(std::chrono::hours(1)); }));
  ASSERT_EQ(std::nullopt, workers.start("stuck", [release](const StopToken&) {
    while (!release->load()) std::this_thread::sleep_for(1ms);
  }));
  const auto asked = std::chrono::steady_clock::now();
  const std::vector<WorkerEnd> ends = workers.stop_and_join_each(1s);
  release->store(true);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0].name, "slow");
  EXPECT_EQ(ends[1].name, "quick");
  EXPECT_EQ(ends[2].name, "stuck");
  ASSERT_TRUE(ends[0].at && ends[1].at);
  EXPECT_LT(*ends[1].at, *ends[0].at);
  EXPECT_LT(*ends[1].at - asked, 100ms);
  EXPECT_FALSE(ends[2].at.has_value());
}

TEST(StopToken, AWakeRegisteredAfterTheStopIsRefusedAndAWakeRunsOnce) {
  StopToken stop;
  int wakes = 0;
  EXPECT_TRUE(stop.on_stop([&] { ++wakes; }));
  stop.request_stop();
  stop.request_stop();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(stop.stop_requested());
  EXPECT_TRUE(stop.wait_for(std::chrono::hours(1)));
  EXPECT_FALSE(stop.on_stop([&] { ++wakes; }));
  EXPECT_EQ(wakes, 1);
}

}  // namespace
}  // namespace korvel
