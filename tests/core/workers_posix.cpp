// A worker's thread carries its name, so a debugger or a crash dump tells the threads apart.
#include <pthread.h>

#include <gtest/gtest.h>

#include <string>

#include "core/workers.h"

namespace korvel {
namespace {

TEST(Workers, EachThreadCarriesItsName) {
  std::string seen;
  {
    Workers workers;
    ASSERT_EQ(workers.start("update", [&](const StopToken&) {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      seen = name;
    }), std::nullopt);
    EXPECT_TRUE(workers.stop_and_join());
  }
  EXPECT_EQ(seen, "update");
}

}  // namespace
}  // namespace korvel
