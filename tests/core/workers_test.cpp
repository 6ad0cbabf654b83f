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

// The bound of the join is far above what a woken worker takes on a slow machine busy on every
// core (a thread waiting on its stop was seen to take over 200 ms there, so up to a second
// three times slower), and it is what a worker that never stops costs the shutdown: the test
// waits it out once.
constexpr auto JOIN_BOUND = 5s;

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
  const std::vector<WorkerEnd> ends = workers.stop_and_join_each(JOIN_BOUND);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_TRUE(ends[0].at.has_value()) << "the quick worker did not stop within " << JOIN_BOUND.count()
                                      << " s, where a slow busy machine takes about a second";
  EXPECT_FALSE(ends[1].at.has_value());
  EXPECT_FALSE(all_ended(ends));
  EXPECT_EQ(shutdown_lines(), std::vector<std::string>{"shutdown: the stuck thread did not stop within 5000 ms"});
  // Joined or detached, nothing is left to wait for a second time.
  EXPECT_TRUE(workers.stop_and_join(JOIN_BOUND));
  release->store(true);
  EXPECT_TRUE(eventually([&] { return gone->load(); }));
}

// Each worker's end comes back in start order, timed by the worker itself, so the one that took
// its time shows even when it was joined after a slower one. The slow one ends a second after
// the quick one's body returned: far more than a busy machine keeps a thread from stamping its
// end (tens of milliseconds), while an end stamped at the join would come after the slow one's.
TEST(Workers, EachWorkersEndIsTimedWhereItHappened) {
  test::ScopedDataDir dir;
  auto quick_done = std::make_shared<std::atomic<bool>>(false);
  Workers workers;
  ASSERT_EQ(std::nullopt, workers.start("slow", [quick_done](const StopToken&) {
    while (!quick_done->load()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(1s);
  }));
  ASSERT_EQ(std::nullopt, workers.start("quick", [quick_done](const StopToken& stop) {
    stop.wait_for(std::chrono::hours(1));
    quick_done->store(true);
  }));
  // Every worker ends by itself here: the bound is only there to keep a broken build from hanging.
  const std::vector<WorkerEnd> ends = workers.stop_and_join_each(60s);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].name, "slow");
  EXPECT_EQ(ends[1].name, "quick");
  ASSERT_TRUE(ends[0].at && ends[1].at);
  EXPECT_LT(*ends[1].at, *ends[0].at)
      << "the quick worker's end came after the slow one's, which ends 1 s after it: stamped at the join, not where "
         "it happened (a busy machine delays a stamp by tens of milliseconds)";
  EXPECT_TRUE(all_ended(ends));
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
