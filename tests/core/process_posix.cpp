// What the process runner reports for a child that a signal ended, as a shell would show it.
#include <gtest/gtest.h>

#include <chrono>

#include "core/process.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

TEST(ProcessRun, AChildEndedByASignalReads128PlusTheSignal) {
  const ProcessResult r = run_and_capture({"/bin/sh", {"-c", "kill -TERM $$"}, true}, 20s);
  ASSERT_EQ(r.status, ProcessStatus::Exited) << r.error;
  EXPECT_EQ(r.exit_code, 143u);
}

}  // namespace
}  // namespace korvel
