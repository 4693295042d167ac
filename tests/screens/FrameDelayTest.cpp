// The animation pace: 3 ms per hundredth of a second the first page took,
// at least 5 ms, and bounded when the clock passes midnight meanwhile.

#include <gtest/gtest.h>

#include "screens/FrameDelay.h"
#include "screens/ScreensFixture.h"

namespace dovrel::screens::test {
namespace {

struct DelayCase {
  host::ClockReading before;
  host::ClockReading after;
  uint16_t expected;
};

class FrameDelayForTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(FrameDelayForTest, ThreeMsPerHundredthAtLeastFive) {
  const DelayCase& c = GetParam();
  EXPECT_EQ(FrameDelayFor(c.before, c.after), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, FrameDelayForTest,
    ::testing::Values(DelayCase{{12, 0, 0, 0}, {12, 0, 0, 0}, 5},      // nothing measured
                      DelayCase{{12, 0, 0, 10}, {12, 0, 0, 14}, 5},    // 4 hundredths: 12 ms, below 15
                      DelayCase{{12, 0, 0, 10}, {12, 0, 0, 15}, 15},   // 5 hundredths
                      DelayCase{{12, 0, 0, 90}, {12, 0, 1, 10}, 60},   // 20 hundredths across a second
                      DelayCase{{12, 59, 59, 95}, {13, 0, 0, 0}, 15},  // across the hour
                      DelayCase{{9, 30, 0, 0}, {9, 30, 2, 0}, 600},
                      // Across midnight: 5 and 20 hundredths, counted over the day's end.
                      DelayCase{{23, 59, 59, 98}, {0, 0, 0, 3}, 15},
                      DelayCase{{23, 59, 59, 90}, {0, 0, 0, 10}, 60},
                      DelayCase{{23, 59, 59, 99}, {0, 0, 0, 0}, 5}),
    [](const ::testing::TestParamInfo<DelayCase>& test) {
      const auto clock = [](const host::ClockReading& reading) {
        return std::to_string(reading.hours) + "_" + std::to_string(reading.minutes) + "_" +
               std::to_string(reading.seconds) + "_" + std::to_string(reading.hundredths);
      };
      return "From" + clock(test.param.before) + "To" + clock(test.param.after);
    });

// CalibrateFrameDelay measures the drawing it wraps on the host's clock:
// the clock reads in whole ticks of about 55 ms, so a drawing of d ms is
// measured as d rounded to ticks, within one tick either way.
struct CalibrateCase {
  uint32_t startMs;
  uint32_t drawMs;
  uint16_t atLeast;
  uint16_t atMost;
};

class CalibrateTest : public ::testing::TestWithParam<CalibrateCase> {};

TEST_P(CalibrateTest, MeasuresTheDrawing) {
  const CalibrateCase& c = GetParam();
  host::HostSettings settings;
  settings.startMs = c.startMs;
  host::headless::HeadlessHost host(settings, host::headless::HeadlessHost::ConsoleSink{});
  bool drawn = false;
  const uint16_t delay = CalibrateFrameDelay(host, [&] {
    drawn = true;
    host.Delay(c.drawMs);
  });
  EXPECT_TRUE(drawn);
  EXPECT_GE(delay, c.atLeast);
  EXPECT_LE(delay, c.atMost);
}

constexpr uint32_t kNoon = 12U * 3600U * 1000U;
constexpr uint32_t kBeforeMidnight = 24U * 3600U * 1000U - 100U;  // 23:59:59.90

INSTANTIATE_TEST_SUITE_P(Clock, CalibrateTest,
                         ::testing::Values(CalibrateCase{kNoon, 0, 5, 5},
                                           CalibrateCase{kNoon, 1000, 3 * 94, 3 * 106},
                                           CalibrateCase{kBeforeMidnight, 0, 5, 5},
                                           // 300 ms that pass midnight: about 90 ms a step,
                                           // never a wrapped half-minute wait.
                                           CalibrateCase{kBeforeMidnight, 300, 3 * 22, 3 * 38},
                                           CalibrateCase{kBeforeMidnight - 50, 1000, 3 * 94, 3 * 106}),
                         [](const ::testing::TestParamInfo<CalibrateCase>& test) {
                           return "Start" + std::to_string(test.param.startMs) + "msDraw" +
                                  std::to_string(test.param.drawMs) + "ms";
                         });

}  // namespace
}  // namespace dovrel::screens::test
