/*
 * Runs named threads and ends them together. Each body gets a copy of its StopToken, and the
 * thread shares a Finished record with its Worker; the stopping side signals every token, then
 * waits on Finished rather than on the thread, because std::thread::join has no time limit. The
 * worker list has no lock, so start and the stop calls must not overlap on one Workers.
 */
#include "core/workers.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "core/log.h"
#include "core/os.h"

namespace korvel {

StopToken::StopToken() : state_(std::make_shared<State>()) {}

bool StopToken::stop_requested() const {
  std::lock_guard lock(state_->mutex);
  return state_->stop;
}

bool StopToken::wait_for(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->cv.wait_for(lock, timeout, [&] { return state_->stop; });
}

// The flag and the wake share one mutex, so a stop either came first and gives false here, or
// comes later and finds the wake. There is a single slot: a second call replaces the earlier wake.
bool StopToken::on_stop(std::function<void()> wake) const {
  std::lock_guard lock(state_->mutex);
  if (state_->stop) return false;
  state_->wake = std::move(wake);
  return true;
}

void StopToken::request_stop() const {
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stop) return;
    state_->stop = true;
    wake = std::move(state_->wake);
  }
  state_->cv.notify_all();
  // Outside the lock: the wake may take locks of its own.
  if (wake) wake();
}

// The finished flag is shared with the thread, which may outlive this record when it was
// detached.
struct Workers::Worker {
  struct Finished {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::chrono::steady_clock::time_point at;  // when the body returned
  };
  std::string name;
  StopToken stop;
  std::shared_ptr<Finished> finished = std::make_shared<Finished>();
  std::thread thread;
};

Workers::Workers() = default;

Workers::~Workers() { stop_and_join(); }

std::optional<std::string> Workers::start(std::string name, std::function<void(const StopToken&)> body) {
  auto w = std::make_unique<Worker>();
  w->name = std::move(name);
  try {
    // The thread holds copies of what it uses and no pointer to w, because a detached thread can
    // still be running after its Worker is destroyed.
    w->thread = std::thread([name = w->name, stop = w->stop, finished = w->finished, body = std::move(body)] {
      os::name_this_thread(name);
      body(stop);
      {
        std::lock_guard lock(finished->mutex);
        finished->done = true;
        finished->at = std::chrono::steady_clock::now();
      }
      finished->cv.notify_all();
    });
  } catch (const std::system_error& e) {
    return std::string(e.what());
  }
  workers_.push_back(std::move(w));
  return std::nullopt;
}

void Workers::request_stop() {
  for (const auto& w : workers_) w->stop.request_stop();
}

bool all_ended(const std::vector<WorkerEnd>& ends) {
  return std::all_of(ends.begin(), ends.end(), [](const WorkerEnd& e) { return e.at.has_value(); });
}

bool Workers::stop_and_join(std::chrono::milliseconds bound) { return all_ended(stop_and_join_each(bound)); }

std::vector<WorkerEnd> Workers::stop_and_join_each(std::chrono::milliseconds bound) {
  request_stop();
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::vector<WorkerEnd> ends;
  for (const auto& w : workers_) {
    std::optional<std::chrono::steady_clock::time_point> at;
    {
      std::unique_lock lock(w->finished->mutex);
      // The predicate is tested even when the deadline has passed, so a worker that is done is
      // still joined after an earlier one used up the whole bound.
      if (w->finished->cv.wait_until(lock, deadline, [&] { return w->finished->done; })) at = w->finished->at;
    }
    if (at) {
      w->thread.join();
    } else {
      log_line(fmt::format("shutdown: the {} thread did not stop within {} ms", w->name, bound.count()));
      w->thread.detach();
    }
    ends.push_back({w->name, at});
  }
  // Each thread is joined or detached by now, as std::thread's destructor requires. A later call
  // finds no workers and returns an empty list, which all_ended counts as true.
  workers_.clear();
  return ends;
}

}  // namespace korvel
