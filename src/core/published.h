// A value that one thread (the writer) replaces now and then and one other thread (the reader)
// reads, neither ever waiting for the other: the low-level mouse hook reads the regions that the
// frame step publishes, and the system passes a press on to the window below when the hook does
// not answer within its time-out, whatever the user-interface thread is doing meanwhile.
//
// The writer makes each new copy and frees the old ones; the reader follows an atomic pointer
// and marks the copy it reads (a hazard pointer), which the writer then keeps until the next
// publish after the read. Exactly one thread writes and one thread reads (the two may be one
// and the same, as in a test).
#pragma once

#include <atomic>
#include <utility>
#include <vector>

namespace korvel {

template <class T>
class Published {
 public:
  Published() : current_(new T{}) {}
  ~Published() {
    delete current_.load();
    for (T* old : retired_) delete old;
  }
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  // The writer's side: the value from now on. Copies the reader no longer reads are freed.
  void publish(T value) {
    retired_.push_back(current_.exchange(new T(std::move(value))));
    const T* reading = reading_.load();
    std::vector<T*> kept;
    for (T* old : retired_) {
      if (old == reading) {
        kept.push_back(old);
      } else {
        delete old;
      }
    }
    retired_ = std::move(kept);
  }

  // The reader's side: f on the current value, which stays alive until f returns.
  template <class F>
  decltype(auto) read(F&& f) const {
    T* seen = current_.load();
    // The mark counts only once the value is still current after it was set: a copy replaced
    // in between may already be gone, and is never touched.
    for (;;) {
      reading_.store(seen);
      T* again = current_.load();
      if (again == seen) break;
      seen = again;
    }
    const Unmark unmark{reading_};
    return std::forward<F>(f)(std::as_const(*seen));
  }

 private:
  struct Unmark {
    std::atomic<T*>& reading;
    ~Unmark() { reading.store(nullptr); }
  };

  std::atomic<T*> current_;                  // the published copy
  mutable std::atomic<T*> reading_{nullptr};  // the copy the reader is reading, null between reads
  std::vector<T*> retired_;                  // replaced copies not yet freed; the writer's alone
};

}  // namespace korvel
