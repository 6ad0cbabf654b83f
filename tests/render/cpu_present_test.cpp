/*
 * Checks the rectangle arithmetic that decides what a CPU overlay sends, without any window.
 * add_pending gathers changes into one rectangle, and plan_cpu_present weighs it against the
 * monitor and the drag area to give what to send now and what stays pending. A send without a
 * dirty rectangle means the whole overlay.
 */
#include "render/cpu_present.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

constexpr Rect MONITOR{0, 0, 1920, 1080};

TEST(CpuPresentPlan, WhatEachOverlaySends) {
  struct Case {
    const char* name;
    bool shown;
    std::optional<Rect> pending;
    std::optional<Rect> drag;
    CpuPresentPlan want;
  };
  const Rect small{10, 10, 20, 20};
  const Rect edge{1900, 1000, 2000, 1100};
  const Rect off{2000, 0, 2100, 50};
  // Overlaps small in {10, 10, 15, 15}. Only that part is sent, yet all of small stays pending,
  // since the remainder would not be one rectangle.
  const Rect drag{0, 0, 15, 15};
  const std::vector<Case> cases = {
      {"fresh window: whole, though little was drawn", false, small, std::nullopt, {true, std::nullopt, std::nullopt}},
      {"fresh window during a drag keeps pending", false, small, drag, {true, std::nullopt, small}},
      {"shown, nothing pending", true, std::nullopt, std::nullopt, {false, std::nullopt, std::nullopt}},
      {"shown: pending clipped to the monitor", true, edge, std::nullopt,
       {true, Rect{1900, 1000, 1920, 1080}, std::nullopt}},
      {"pending off the monitor is dropped unsent", true, off, std::nullopt, {false, std::nullopt, std::nullopt}},
      {"drag: only the part around the moving windows, the rest waits", true, small, drag,
       {true, Rect{10, 10, 15, 15}, small}},
      {"drag: nothing near the moving windows", true, edge, drag, {false, std::nullopt, edge}},
  };
  for (const Case& c : cases) {
    const CpuPresentPlan p = plan_cpu_present(c.shown, c.pending, MONITOR, c.drag);
    EXPECT_EQ(p.send, c.want.send) << c.name;
    EXPECT_EQ(p.dirty, c.want.dirty) << c.name;
    EXPECT_EQ(p.pending_after, c.want.pending_after) << c.name;
  }
}

TEST(CpuPresentPlan, PendingGrowsByEachChange) {
  EXPECT_EQ(add_pending(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(add_pending(std::nullopt, Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(add_pending(Rect{1, 2, 3, 4}, std::nullopt), (Rect{1, 2, 3, 4}));
  // The result is the box around both: left min(1, -5) = -5, top min(2, 3) = 2, right max(3, 2) =
  // 3, bottom max(4, 10) = 10.
  EXPECT_EQ(add_pending(Rect{1, 2, 3, 4}, Rect{-5, 3, 2, 10}), (Rect{-5, 2, 3, 10}));
}

}  // namespace
}  // namespace korvel
