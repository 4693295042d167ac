/*
 * Turns the time a drawing took into an animation delay, from two time-of-day readings.
 */
#include "screens/FrameDelay.h"

#include <algorithm>

namespace dovrel::screens {

namespace {
constexpr int32_t kHundredthsPerDay = 24 * 60 * 60 * 100;
constexpr int32_t kMinimumCountedMs = 15;
constexpr uint16_t kShortestDelayMs = 5;
}  // namespace

int32_t Hundredths(const host::ClockReading& time) {
  return ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
}

uint16_t FrameDelayFor(const host::ClockReading& before, const host::ClockReading& after) {
  int32_t elapsed = Hundredths(after) - Hundredths(before);
  if (elapsed < 0) {
    // From 23:59:59.90 to 00:00:00.10 the difference is 10 - 8639990; adding a day gives 20, so 60
    // ms.
    elapsed += kHundredthsPerDay;
  }
  // The cap keeps the cast to 16 bits lossless. Below it, 4 hundredths give 12, hence 5 ms, while
  // 5 give 15.
  const int32_t delay = std::min(3 * elapsed, int32_t{0xFFFF});
  return delay < kMinimumCountedMs ? kShortestDelayMs : static_cast<uint16_t>(delay);
}

uint16_t CalibrateFrameDelay(host::Host& host, const std::function<void()>& draw) {
  const host::ClockReading before = host.TimeOfDay();
  draw();
  const host::ClockReading after = host.TimeOfDay();
  return FrameDelayFor(before, after);
}

}  // namespace dovrel::screens
