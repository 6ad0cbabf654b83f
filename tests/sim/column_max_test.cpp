#include "sim/column_max.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace korvel {
namespace {

// 16 columns are two rounds of both four-column lanes of the highest column, with no column
// left for the scalar tail; the steps begin at the second column, so 17 give them two rounds.
// The highest column and its NaN lie in every place the lanes meet them: the NaN before the
// highest in its lane, after it in the same lane, in the other lane, first and last.
TEST(HighestColumn, PassesOverANaNColumnWhereverTheLanesMeetIt) {
  struct Case {
    std::size_t highest_at;  // where the 5 stands among columns of 1
    std::size_t nan_at;
    float steepest;  // the steepest step between two columns without the NaN
  };
  const Case cases[] = {
      {2, 10, 4}, {10, 2, 4},  // the first lane, one round after the other
      {5, 13, 4}, {13, 5, 4},  // the second lane
      {2, 6, 4},  {6, 2, 4},   // one lane each
      {0, 15, 4}, {15, 0, 4},  // the ends
      {3, 4, 4},  {4, 3, 4},   // beside each other, across the lanes
      {0, 1, 0},               // the NaN cuts the highest off its one neighbour
  };
  for (const std::size_t n : {16, 17}) {
    for (const Case& c : cases) {
      std::vector<float> h(n, 1.0f);
      h[c.highest_at] = 5;
      h[c.nan_at] = std::nanf("");
      const std::string what =
          std::to_string(n) + " columns, 5 at " + std::to_string(c.highest_at) + ", NaN at " + std::to_string(c.nan_at);
      EXPECT_EQ(highest_column(h), 5.0f) << what;
      float highest = 0;
      EXPECT_EQ(steepest_step(h.data(), h.size(), highest), c.steepest) << what;
      EXPECT_EQ(highest, 5.0f) << what;
    }
  }
  // Columns of NaN alone, and none, leave the search where it starts.
  const std::vector<float> nans(16, std::nanf(""));
  EXPECT_EQ(highest_column(nans), 0.0f);
  EXPECT_EQ(highest_column(std::vector<float>{}), 0.0f);
}

}  // namespace
}  // namespace korvel
