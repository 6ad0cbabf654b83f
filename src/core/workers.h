// The threads beside the user-interface thread (the weather thread, the mouse hook thread,
// later the update worker and the screen-sharing watcher): each is told to stop at shutdown
// and joined with one bound for all of them, so none runs on into the objects that are
// destroyed as the program ends. A thread that has not stopped by then is logged and left to
// end with the process; nothing waits on it without a bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

// How long the shutdown waits for all workers together.
constexpr std::chrono::milliseconds WORKER_JOIN_BOUND{3000};

// What a worker's body is given to learn that it should stop. Copies share one state.
class StopToken {
 public:
  StopToken();

  bool stop_requested() const;

  // Sleeps up to `timeout`, ending early when a stop is requested; true when it was.
  bool wait_for(std::chrono::milliseconds timeout) const;

  // For a body that blocks elsewhere (a message loop, a condition variable of its own):
  // `wake` is called once, on the stopping thread, right after the stop is requested. False,
  // and `wake` is not kept, when the stop was requested already; the body should then return.
  bool on_stop(std::function<void()> wake) const;

  // Requests the stop and calls the registered wake; later calls do nothing.
  void request_stop() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    std::function<void()> wake;
  };
  std::shared_ptr<State> state_;
};

// When a worker's body returned, as the shutdown saw it.
struct WorkerEnd {
  std::string name;
  std::optional<std::chrono::steady_clock::time_point> at;  // nothing: still running after the bound
};

// Whether every worker of the list was joined.
bool all_ended(const std::vector<WorkerEnd>& ends);

// The running workers of the program, owned by run_app.
class Workers {
 public:
  Workers();
  // Stops and joins what is still running, as shutdown does.
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Starts `body` on a thread of its own; `name` is how the log calls it. Nothing on success,
  // the system's error text when the thread could not be started (the caller decides
  // whether that is fatal).
  std::optional<std::string> start(std::string name, std::function<void(const StopToken&)> body);

  // Asks every worker to stop (each wake is called), without waiting.
  void request_stop();

  // request_stop, then joins every worker that ends within `bound` of this call. Each one
  // still running after it is logged as "shutdown: the {name} thread did not stop within
  // {bound} ms" and detached. True when every worker was joined.
  bool stop_and_join(std::chrono::milliseconds bound = WORKER_JOIN_BOUND);

  // The same, with each worker's end in start order, so that the shutdown can log which one
  // took its time.
  std::vector<WorkerEnd> stop_and_join_each(std::chrono::milliseconds bound = WORKER_JOIN_BOUND);

 private:
  struct Worker;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace korvel
