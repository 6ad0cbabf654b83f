// Threads that draw a raster call's tiles beside the thread that makes the call. Each unit of
// work (a row of tiles) holds pixels of its own and is drawn by a single thread, so the pixels
// are the same whichever thread draws which unit and however many take part. A call hands out
// its units one at a time from a shared counter, so a slow one (a deep pile) holds up only the
// thread that drew it. Nothing is allocated once the pool stands.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvel {

// The work of one call: `job(context, i)` for every i below `count`.
struct TileJob {
  void (*job)(void* context, std::uint32_t index) = nullptr;
  void* context = nullptr;
  std::uint32_t count = 0;
};

class TilePool {
 public:
  // Starts `helpers` threads, which sleep until a call hands them work. 0: the calling
  // thread draws alone. A thread the system cannot start leaves the pool with those it has.
  explicit TilePool(unsigned helpers);
  // Stops and joins the helpers; no call may be running.
  ~TilePool();
  TilePool(const TilePool&) = delete;
  TilePool& operator=(const TilePool&) = delete;

  unsigned helpers() const { return static_cast<unsigned>(threads_.size()); }
  // Why the pool has fewer helpers than it was asked for: the system's error text.
  const std::optional<std::string>& start_error() const { return start_error_; }

  // Runs every index of `work` on this thread and on at most `threads - 1` helpers (never more
  // than there are indices), and returns when every one has returned. One call at a time.
  void run(const TileJob& work, unsigned threads);

 private:
  void help();
  // Runs indices of the call until none is left.
  void take(const TileJob& work);

  std::mutex mutex_;
  std::condition_variable wake_;   // helpers: a call began, or the pool stops
  std::condition_variable idle_;   // the caller: the last helper of its call has left it
  std::uint64_t generation_ = 0;   // counts the calls; a helper joins each at most once
  TileJob work_;                   // the running call's work; count 0 between calls
  unsigned seats_ = 0;             // helpers that may still join the running call
  unsigned inside_ = 0;            // helpers taking indices of the running call
  std::atomic<std::uint32_t> next_{0};  // the next index of the running call to hand out
  bool stop_ = false;
  std::vector<std::thread> threads_;
  std::optional<std::string> start_error_;
};

// The threads a raster call with `entries` tile entries (commands and clears, counted once per
// tile they touch) draws on, the caller included, with `helpers` helpers at hand. Waking a
// thread costs more than a few hundred small commands take to draw, and on a busy machine a
// helper held back mid-row keeps the caller waiting: a small frame (the default amount's) is
// drawn on the calling thread alone, a larger one on a thread more for every 1024 entries.
unsigned tile_threads_for_call(std::size_t entries, unsigned helpers);

// The helpers a pool gets on `cores` processors: the cores less the one the frame runs on
// (none on a single core), at most seven.
unsigned tile_helpers_for(unsigned cores);

// The helpers a pool for the CPU overlays gets: tile_helpers_for the cores this process may use
// (its affinity), not those of the machine, so a process held to a few cores does not crowd
// them with threads that only wait for each other.
unsigned tile_helpers_for_this_machine();

}  // namespace korvel
