/*
 * Turns milliseconds since midnight into a clock reading that moves in timer ticks, reads the
 * local time of day, and finds the next boundary of a 60 Hz retrace. The functions keep no state
 * between calls.
 */
#include "host/sdl/Clock.h"

#include <ctime>

namespace dovrel::host::sdl {
namespace {

constexpr uint64_t kTickNumerator = 1193182;  // ticks = seconds × 1193182 / 65536
constexpr uint64_t kTickDenominator = 65536;

}  // namespace

ClockReading DosClockFromMs(uint64_t msSinceMidnight) {
  // Rounding down to whole ticks and back makes the reading step as the tick count does: 1000 ms
  // is 18 ticks, which is 988 ms and reads as 0.98 s.
  const uint64_t ticks = msSinceMidnight * kTickNumerator / (kTickDenominator * 1000);
  const uint64_t tickMs = ticks * kTickDenominator * 1000 / kTickNumerator;
  const uint64_t hundredths = (tickMs / 10) % (24ULL * 3600 * 100);
  ClockReading reading;
  reading.hours = static_cast<uint8_t>(hundredths / 360000);
  reading.minutes = static_cast<uint8_t>(hundredths / 6000 % 60);
  reading.seconds = static_cast<uint8_t>(hundredths / 100 % 60);
  reading.hundredths = static_cast<uint8_t>(hundredths % 100);
  return reading;
}

uint64_t LocalMsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Taken from the same `now` as the seconds, so the two parts cannot straddle a second's change.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
          static_cast<uint64_t>(local.tm_sec)) *
             1000 +
         static_cast<uint64_t>(ms < 0 ? ms + 1000 : ms);
}

std::chrono::nanoseconds NextRetrace(std::chrono::nanoseconds sinceOrigin) {
  constexpr int64_t kSecond = 1'000'000'000;
  const int64_t t = sinceOrigin.count() < 0 ? 0 : sinceOrigin.count();
  // Boundary k lies at k / 60 s, rounded up to whole nanoseconds.
  int64_t k = t * 60 / kSecond;
  auto boundary = [](int64_t n) { return (n * kSecond + 59) / 60; };
  // The result is strictly after t, so a wait always moves on: t = 0 gives 16666667 ns, and t =
  // 16666667 gives 33333334.
  while (boundary(k) <= t) {
    ++k;
  }
  return std::chrono::nanoseconds{boundary(k)};
}

}  // namespace dovrel::host::sdl
