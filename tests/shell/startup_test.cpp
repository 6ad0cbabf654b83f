/*
 * Pins the exact text and numbers used around the program's start and end: display choices, the
 * start and shutdown lines, the window corner radius and the World's seed. Times and build numbers
 * are passed in as plain values, so the expected results do not depend on the clock or the Windows
 * build. The display choices also log the values they reject, and that log is checked as part of
 * the result.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

TEST(DisplayChoices, ExactWordsAndALineForAnyOther) {
  const test::ScopedDataDir dir;
  // Spaces around the equals sign are accepted, but the words are case-sensitive: "CPU" falls back
  // to gpu. A missing key gives false.
  const struct {
    const char* text;
    bool cpu, fullscreen, maximized;
  } cases[] = {
      {"", false, false, false},
      {"renderer=cpu\nfullscreen=snow\nmaximized=snow\n", true, true, true},
      {"renderer = gpu\nfullscreen=pause\nmaximized=pause\n", false, false, false},
      {"renderer=CPU\nfullscreen=yes\n", false, false, false},
  };
  for (const auto& c : cases) {
    const DisplayChoices d = read_display_choices(c.text);
    EXPECT_EQ(d.cpu_renderer, c.cpu) << c.text;
    EXPECT_EQ(d.fullscreen_snow, c.fullscreen) << c.text;
    EXPECT_EQ(d.maximized_snow, c.maximized) << c.text;
  }
  // Comparing the whole log also proves that good values and missing keys add no line.
  EXPECT_EQ(test::log_texts(), (std::vector<std::string>{"settings: bad value \"CPU\" for renderer, using gpu",
                                                         "settings: bad value \"yes\" for fullscreen, using pause"}));
}

TEST(StartLineTest, ValuesInTheirForms) {
  const std::vector<Monitor> monitors = {Monitor{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}}};
  StartInfo s;
  s.scale = 1.0f;
  s.virtual_rect = Rect{0, 0, 1920, 1080};
  s.monitors = monitors;
  s.prefer_gpu = false;
  s.force_cpu = true;
  s.exit_after = std::chrono::nanoseconds(5s);
  s.intensity = 2.0f;
  // The two floats print differently: a scale of 1 appears as "1", an intensity of 2 as "2.0".
  EXPECT_EQ(start_line(s),
            "start v" + std::string(PROGRAM_VERSION) +
                " scale=1 virtual=Rect { l: 0, t: 0, r: 1920, b: 1080 } (1920x1080) "
            "monitors=[Monitor { rect: Rect { l: 0, t: 0, r: 1920, b: 1080 }, work: Rect { l: 0, t: 0, r: 1920, "
            "b: 1080 } }] prefer=cpu fullscreen_snow=false maximized_snow=false force_cpu=true exit_after=Some(5s) "
            "intensity=Some(2.0)");
  s.scale = 1.25f;
  s.prefer_gpu = true;
  s.exit_after.reset();
  s.intensity.reset();
  const std::string line = start_line(s);
  // The trailing space keeps a longer number such as 1.255 from matching.
  EXPECT_NE(line.find("scale=1.25 "), std::string::npos);
  EXPECT_NE(line.find("prefer=gpu "), std::string::npos);
  EXPECT_NE(line.find("exit_after=None intensity=None"), std::string::npos);
}

// The unit follows the size: 1500 ms prints as 1.5s, while 250 ms stays in milliseconds and zero
// falls to ns. Floats print in short form, so 3.2f does not show its binary rounding error.
TEST(StartLineTest, DurationAndNumberForms) {
  EXPECT_EQ(debug_text(std::optional(std::chrono::nanoseconds(1500ms))), "Some(1.5s)");
  EXPECT_EQ(debug_text(std::optional(std::chrono::nanoseconds(250ms))), "Some(250ms)");
  EXPECT_EQ(debug_text(std::optional(std::chrono::nanoseconds(0))), "Some(0ns)");
  EXPECT_EQ(debug_text(std::optional(0.5f)), "Some(0.5)");
  EXPECT_EQ(debug_text(std::optional(3.2f)), "Some(3.2)");
}

// Surrounding spaces and a leading plus are allowed; other text, a minus sign or a number too
// large gives 0.
TEST(CornerRadiusTest, BuildNumberAndRadius) {
  EXPECT_EQ(parse_build_number(" 22631 "), 22631u);
  EXPECT_EQ(parse_build_number("+7601"), 7601u);
  for (const char* bad : {"", "abc", "19045.1", "-22000", "99999999999"}) {
    EXPECT_EQ(parse_build_number(bad), 0u) << bad;
  }
  // Build 7601 has square corners at any scale, whereas 22000 gets 8 px times the scale: 8 * 1.5 =
  // 12.
  EXPECT_EQ(corner_radius_line(7601, window_corner_radius(7601, 1.5f)), "windows build 7601, window corner radius 0 px");
  EXPECT_EQ(corner_radius_line(22000, window_corner_radius(22000, 1.5f)),
            "windows build 22000, window corner radius 12 px");
  // The raw scale counts: 0.25 gives 2 px, not the 0.5 floor of the World's scale.
  EXPECT_EQ(window_corner_radius(22621, 0.25f), 2.0f);
}

TEST(ShutdownLineTest, EachThreadsEndFromTheStartOfTheShutdown) {
  // A fixed start of 10 s leaves room for a thread end one second earlier.
  const auto began = std::chrono::steady_clock::time_point(10s);
  const std::vector<WorkerEnd> ends = {{"weather", began + 3ms}, {"tray icon", std::nullopt}, {"sharing", began - 1s}};
  // A thread that ended before the shutdown began counts as no time.
  EXPECT_EQ(shutdown_line(began, began + 2012ms, ends, began + 3031ms),
            "shut down in 3031 ms: last frame 2012 ms; threads ended after weather 3 ms, tray icon still running, "
            "sharing 0 ms");
  EXPECT_EQ(shutdown_line(began, began, {}, began), "shut down in 0 ms: last frame 0 ms; threads ended after none");
}

TEST(WorldSeedTest, NanosecondsSinceTheEpochPlusOne) {
  constexpr std::int64_t epoch = 116444736000000000;
  // Each input step counts as 100 ns, so 7 steps give 7 * 100 + 1 = 701. The added one keeps the
  // seed at the epoch itself from being 0.
  EXPECT_EQ(world_seed(epoch), 1u);
  EXPECT_EQ(world_seed(epoch + 7), 701u);
  // One step before the epoch gives a fixed seed instead of a negative count.
  EXPECT_EQ(world_seed(epoch - 1), 0x9e3779b97f4a7c15ull);
}

}  // namespace
}  // namespace korvel
