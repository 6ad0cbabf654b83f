// The tile threads: every index of a call runs once, on no more threads than the call allows,
// and the call returns only when all have run, call after call.
#include "render/tile_pool.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/os.h"

namespace korvel {
namespace {

struct Tally {
  std::vector<std::atomic<int>> runs;
  std::vector<std::thread::id> by;
  explicit Tally(std::uint32_t n) : runs(n), by(n) {}
};

void count_index(void* context, std::uint32_t i) {
  auto& t = *static_cast<Tally*>(context);
  t.by[i] = std::this_thread::get_id();
  // A little work, so that helpers have time to join.
  volatile unsigned spin = 0;
  for (int k = 0; k < 2000; ++k) spin = spin + 1;
  t.runs[i].fetch_add(1);
}

TEST(TilePool, RunsEveryIndexOnceOnAtMostTheThreadsAllowed) {
  TilePool pool(4);
  ASSERT_EQ(pool.helpers(), 4u);
  const struct {
    std::uint32_t count;
    unsigned threads;
  } cases[] = {{0, 5}, {1, 5}, {2, 5}, {3, 1}, {50, 0}, {50, 2}, {500, 5}, {500, 9}, {7, 5}};
  for (const auto& c : cases) {
    Tally t(c.count);
    pool.run(TileJob{count_index, &t, c.count}, c.threads);
    for (std::uint32_t i = 0; i < c.count; ++i) ASSERT_EQ(t.runs[i].load(), 1) << "count " << c.count << " index " << i;
    const std::set<std::thread::id> threads(t.by.begin(), t.by.end());
    EXPECT_LE(threads.size(), std::max(1u, std::min({c.threads, pool.helpers() + 1, c.count})))
        << "count " << c.count << " threads " << c.threads;
  }
}

// Back-to-back calls, each on work that is freed as soon as it returns: a helper still at the
// last call's work, or one that joins a call after it returned, touches freed memory (and the
// sanitizer's build reports it) or counts an index twice.
TEST(TilePool, ACallIsOverWhenItReturns) {
  TilePool pool(3);
  for (int call = 0; call < 3000; ++call) {
    const auto count = static_cast<std::uint32_t>(1 + call % 13);
    auto t = std::make_unique<Tally>(count);
    pool.run(TileJob{count_index, t.get(), count}, 4);
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(t->runs[i].load(), 1) << "call " << call << " index " << i;
  }
}

TEST(TilePool, WithoutHelpersTheCallerRunsEverything) {
  TilePool pool(0);
  Tally t(20);
  pool.run(TileJob{count_index, &t, 20}, 8);
  for (std::uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(t.runs[i].load(), 1);
    EXPECT_EQ(t.by[i], std::this_thread::get_id());
  }
}

TEST(TileThreads, ASmallCallStaysOnTheCallerAndALargeOneGetsAThreadPerThousandEntries) {
  const struct {
    std::size_t entries;
    unsigned helpers;
    unsigned threads;
  } cases[] = {
      {0, 7, 1},     {2200, 7, 1},  // the default amount's frame: waking a helper costs more
      {4095, 7, 1},  {4096, 7, 4},  {5000, 7, 4}, {25000, 7, 8}, {25000, 3, 4}, {25000, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tile_threads_for_call(c.entries, c.helpers), c.threads) << c.entries << " entries, " << c.helpers << " helpers";
  }
  const struct {
    unsigned cores, helpers;
  } machines[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {8, 7}, {64, 7}};
  for (const auto& m : machines) EXPECT_EQ(tile_helpers_for(m.cores), m.helpers) << m.cores << " cores";
}

// A process held to one core by its affinity gets no helpers, whatever the machine has.
TEST(TileThreads, HelpersFollowTheCoresThisProcessMayUse) {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  const DWORD_PTR lowest = process & (~process + 1);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
  const unsigned cores = os::usable_cores();
  const unsigned helpers = tile_helpers_for_this_machine();
  SetProcessAffinityMask(GetCurrentProcess(), process);
#else
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned cores = os::usable_cores();
  const unsigned helpers = tile_helpers_for_this_machine();
  sched_setaffinity(0, sizeof all, &all);
#endif
  EXPECT_EQ(cores, 1u);
  EXPECT_EQ(helpers, 0u);
  EXPECT_EQ(tile_helpers_for_this_machine(), tile_helpers_for(os::usable_cores()));
}

}  // namespace
}  // namespace korvel
