#include "render/tile_pool.h"

#include <algorithm>
#include <system_error>

#include "core/os.h"

namespace korvel {

namespace {
// A call's units of work are few (a 1440-row buffer has 23 rows of tiles): more threads would
// each get too little to pay for waking them.
constexpr unsigned MAX_TILE_HELPERS = 7;
// Tile entries that pay for waking a thread to draw, and the fewest with which a call wakes any.
constexpr std::size_t ENTRIES_PER_THREAD = 1024;
constexpr std::size_t SMALL_CALL_ENTRIES = 4096;
}  // namespace

TilePool::TilePool(unsigned helpers) {
  threads_.reserve(helpers);
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back([this] { help(); });
    } catch (const std::system_error& e) {
      start_error_ = e.what();
      break;
    }
  }
}

TilePool::~TilePool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TilePool::take(const TileJob& work) {
  for (;;) {
    const std::uint32_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= work.count) return;
    work.job(work.context, i);
  }
}

void TilePool::run(const TileJob& work, unsigned threads) {
  if (work.count == 0) return;
  const unsigned seats = std::min({threads > 0 ? threads - 1 : 0u, helpers(), work.count - 1});
  if (seats == 0) {
    for (std::uint32_t i = 0; i < work.count; ++i) work.job(work.context, i);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    work_ = work;
    next_.store(0, std::memory_order_relaxed);
    seats_ = seats;
    ++generation_;
  }
  for (unsigned i = 0; i < seats; ++i) wake_.notify_one();
  take(work);
  // Every index is handed out; the helpers still drawing one are waited for, and no other may
  // join this call once it has returned.
  std::unique_lock lock(mutex_);
  seats_ = 0;
  idle_.wait(lock, [this] { return inside_ == 0; });
  work_ = {};
}

void TilePool::help() {
  os::name_this_thread("raster");
  std::uint64_t seen = 0;
  for (;;) {
    TileJob work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || (generation_ != seen && seats_ > 0); });
      if (stop_) return;
      seen = generation_;
      --seats_;
      ++inside_;
      work = work_;
    }
    take(work);
    std::lock_guard lock(mutex_);
    if (--inside_ == 0) idle_.notify_one();
  }
}

unsigned tile_threads_for_call(std::size_t entries, unsigned helpers) {
  if (entries < SMALL_CALL_ENTRIES) return 1;
  return static_cast<unsigned>(std::min<std::size_t>(std::size_t{helpers} + 1, entries / ENTRIES_PER_THREAD));
}

unsigned tile_helpers_for(unsigned cores) { return std::min(cores > 1 ? cores - 1 : 0u, MAX_TILE_HELPERS); }

unsigned tile_helpers_for_this_machine() { return tile_helpers_for(os::usable_cores()); }

}  // namespace korvel
