// A value that several threads share, behind a lock of its own. The lock is held only to copy,
// replace or take the value, never while another lock is taken or a system call runs.
#pragma once

#include <mutex>
#include <utility>

namespace korvel {

template <class T>
class Locked {
 public:
  T copy() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void replace(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

  // The value, leaving a default one in its place.
  T take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, T{});
  }

  // Runs f on the value with the lock held; keep f to a short list operation.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace korvel
