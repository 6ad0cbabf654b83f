#include "shell/frame_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "support/scoped_data_dir.h"
#include "ui/ui_flags.h"

namespace korvel {

// A frame state that records its calls; a Loop call may run a nested timer frame.
struct FakeFrame {
  std::vector<FrameMode>* calls;
  int stop_after = -1;       // the Loop call with this index returns false
  bool pump_inside = false;  // a modal loop inside the frame dispatches a timer message
  int loops = 0;
};

bool frame(FakeFrame& f, FrameMode mode) {
  f.calls->push_back(mode);
  if (mode == FrameMode::Shutdown) return false;
  if (mode == FrameMode::Timer) return false;  // ignored by pump_frame
  if (f.pump_inside) pump_frame();
  return f.loops++ != f.stop_after;
}

namespace {

class FrameDriverTest : public ::testing::Test, public MainLoopSystem {
 protected:
  void SetUp() override {
    ui_flags() = UiFlags{};
    frame_driver() = FrameDriver{};
  }
  void TearDown() override { frame_driver() = FrameDriver{}; }

  void install(FakeFrame f) { frame_driver().frame = BoxedFrame(std::make_unique<FakeFrame>(f)); }

  // The loop's messages end with WM_QUIT in the pump after `quit_after_pumps` ones (never for -1).
  MainLoop loop(int quit_after_pumps = -1) {
    quit_after_pumps_ = quit_after_pumps;
    clock_ = [this] { return now_; };
    MainLoop l;
    l.started = Clock::time_point{} + std::chrono::seconds(100);
    return l;
  }
  bool pump_messages() override { return pumps_++ != quit_after_pumps_; }
  Clock::time_point now() override { return clock_(); }

  std::string log() const { return test::read_all(dir_.base() / "Korvel" / "korvel.log"); }

  test::ScopedDataDir dir_;
  std::vector<FrameMode> calls_;
  int pumps_ = 0;
  int quit_after_pumps_ = -1;
  std::function<Clock::time_point()> clock_;
  Clock::time_point now_ = Clock::time_point{} + std::chrono::seconds(100);
};

TEST_F(FrameDriverTest, TimerFramesNeverNestAndAnEmptySlotIsSkipped) {
  pump_frame();  // empty slot
  install(FakeFrame{&calls_, 0, true});
  run_main_loop(loop(), *this);
  // The timer inside the running frame was skipped; its own false result ended the loop.
  EXPECT_EQ(calls_, std::vector<FrameMode>{FrameMode::Loop});
  EXPECT_EQ(frame_driver().in_use, 0);
  pump_frame();
  EXPECT_EQ(calls_, (std::vector<FrameMode>{FrameMode::Loop, FrameMode::Timer}));
}

TEST_F(FrameDriverTest, TheLoopEndsOnQuitMessagesTheQuitFlagOrAnEmptySlot) {
  install(FakeFrame{&calls_});
  run_main_loop(loop(2), *this);  // WM_QUIT in the third pump
  EXPECT_EQ(calls_.size(), 2u);

  calls_.clear();
  pumps_ = 0;
  ui_flags().quit = true;
  run_main_loop(loop(), *this);
  EXPECT_TRUE(calls_.empty());

  ui_flags().quit = false;
  pumps_ = 0;
  frame_driver().frame = BoxedFrame();
  run_main_loop(loop(), *this);
  EXPECT_EQ(pumps_, 1);
}

TEST_F(FrameDriverTest, ExitAfterCountsFromTheEndOfStartUp) {
  install(FakeFrame{&calls_});
  MainLoop l = loop();
  l.exit_after = std::chrono::nanoseconds(0);
  run_main_loop(l, *this);
  EXPECT_TRUE(calls_.empty());  // no frame runs with --exit-after 0
  EXPECT_NE(log().find("] exit-after elapsed\n"), std::string::npos);

  // Three seconds: frames run until the clock reaches the start plus 3 s; an earlier clock
  // reading counts as no time passed.
  l.exit_after = std::chrono::seconds(3);
  now_ = l.started - std::chrono::seconds(50);
  clock_ = [this] {
    const auto t = now_;
    now_ = (now_ < Clock::time_point{} + std::chrono::seconds(100) ? Clock::time_point{} + std::chrono::seconds(100)
                                                                    : now_ + std::chrono::seconds(1));
    return t;
  };
  run_main_loop(l, *this);
  EXPECT_EQ(calls_.size(), 4u);  // at -50 s, +0 s, +1 s and +2 s
}

TEST_F(FrameDriverTest, ShutdownRunsTheLastFrameAndEmptiesTheSlot) {
  install(FakeFrame{&calls_});
  shutdown_frame();
  EXPECT_EQ(calls_, std::vector<FrameMode>{FrameMode::Shutdown});
  EXPECT_FALSE(frame_driver().frame);
  pump_frame();
  shutdown_frame();
  EXPECT_EQ(calls_.size(), 1u);
}

}  // namespace
}  // namespace korvel
