// The FrameDriver: the user-interface thread's slot that holds the boxed Overlay as the frame
// callable, so that the main loop, window timers inside modal loops and the shutdown all run
// frames through one place, and a modal loop inside a frame can never start a second one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace korvel {

enum class FrameMode : std::uint8_t {
  Loop = 0,      // a main-loop pass: the frame sleeps until its next deadline
  Timer = 1,     // a window timer in a modal loop: nothing before the deadline, never sleeps
  Shutdown = 2,  // the last call: windows and tray icon go, the result is false
};

// A boxed frame state: owns the state and runs frame(state, mode) on it. The state type
// provides a free function bool frame(T&, FrameMode).
class BoxedFrame {
 public:
  BoxedFrame() = default;
  template <class T>
  explicit BoxedFrame(std::unique_ptr<T> state) : holder_(std::make_unique<Holder<T>>(std::move(state))) {}

  explicit operator bool() const { return holder_ != nullptr; }
  bool operator()(FrameMode mode) { return holder_->call(mode); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual bool call(FrameMode mode) = 0;
  };
  template <class T>
  struct Holder final : Base {
    explicit Holder(std::unique_ptr<T> s) : state(std::move(s)) {}
    bool call(FrameMode mode) override { return frame(*state, mode); }
    std::unique_ptr<T> state;
  };
  std::unique_ptr<Base> holder_;
};

struct FrameDriver {
  int in_use = 0;     // 0 free, -1 while a caller runs a frame
  BoxedFrame frame;   // empty before start-up finished and after the shutdown took it
};

// The calling thread's slot, empty on first use.
FrameDriver& frame_driver();

// One Timer frame, for a window timer inside a modal loop; skipped while a frame runs or when
// the slot is empty. The result is ignored: a frame that asks to stop is stopped by the next
// main-loop pass.
void pump_frame();

using Clock = std::chrono::steady_clock;

struct MainLoop {
  std::optional<std::chrono::nanoseconds> exit_after;  // --exit-after
  Clock::time_point started;                           // the end of start-up
};

// What the loop asks of the system between frames.
class MainLoopSystem {
 public:
  // Takes every waiting message; false once WM_QUIT came.
  virtual bool pump_messages() = 0;
  virtual Clock::time_point now() = 0;

 protected:
  ~MainLoopSystem() = default;
};

// Passes until WM_QUIT, UiFlags quit, the --exit-after time ("exit-after elapsed"), an empty
// slot or a frame that returns false. The loop never sleeps: the Loop frame does.
void run_main_loop(const MainLoop& loop, MainLoopSystem& system);

// Takes the boxed frame out of the slot, runs its Shutdown frame and drops it.
void shutdown_frame();

}  // namespace korvel
