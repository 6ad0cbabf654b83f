// A queue of at most N values that one thread (the producer) fills and one other thread (the
// consumer) empties, neither ever waiting for the other nor allocating on the producer's side:
// the low-level mouse hook queues presses for the frame step, and the system passes a press on
// to the window below when the hook does not answer within its time-out. Exactly one thread
// pushes and one thread takes (the two may be one and the same, as in a test).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace korvel {

template <class T, std::size_t N>
class RingQueue {
 public:
  // The producer's side: the free places; the consumer may free more meanwhile, never fewer.
  std::size_t room() const { return N - (head_.load() - tail_.load()); }

  // The producer's side: appends the value; false, with nothing appended, when N values wait.
  bool push(const T& value) {
    const std::size_t head = head_.load();
    if (head - tail_.load() >= N) return false;
    slots_[head % N] = value;
    head_.store(head + 1);
    return true;
  }

  // The consumer's side: every waiting value in order, leaving the queue empty.
  std::vector<T> take_all() {
    std::size_t tail = tail_.load();
    const std::size_t head = head_.load();
    std::vector<T> out;
    out.reserve(head - tail);
    for (; tail != head; ++tail) out.push_back(slots_[tail % N]);
    tail_.store(tail);
    return out;
  }

 private:
  std::array<T, N> slots_{};
  std::atomic<std::size_t> head_{0};  // values pushed so far; the producer's alone to write
  std::atomic<std::size_t> tail_{0};  // values taken so far; the consumer's alone to write
};

}  // namespace korvel
