#include "host/machine/DosClock.h"

namespace dovrel::host::machine {
namespace {

constexpr uint64_t kTickNumerator = 1193182;  // ticks = seconds × 1193182 / 65536
constexpr uint64_t kTickDenominator = 65536;
constexpr int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

ClockReading DosClockFromUs(uint64_t usSinceMidnight) {
  const uint64_t dayUs = usSinceMidnight % kUsPerDay;
  const uint64_t ticks = dayUs * kTickNumerator / (kTickDenominator * 1000 * 1000);
  const uint64_t hundredths = ticks * kTickDenominator * 100 / kTickNumerator;
  ClockReading reading;
  reading.hours = static_cast<uint8_t>(hundredths / 360000);
  reading.minutes = static_cast<uint8_t>(hundredths / 6000 % 60);
  reading.seconds = static_cast<uint8_t>(hundredths / 100 % 60);
  reading.hundredths = static_cast<uint8_t>(hundredths % 100);
  return reading;
}

std::chrono::nanoseconds NextRetrace(std::chrono::nanoseconds sinceOrigin) {
  const int64_t t = sinceOrigin.count() < 0 ? 0 : sinceOrigin.count();
  // Boundary k lies at k / 60 s, rounded up to whole nanoseconds.
  int64_t k = t * 60 / kNsPerSecond;
  auto boundary = [](int64_t n) { return (n * kNsPerSecond + 59) / 60; };
  while (boundary(k) <= t) {
    ++k;
  }
  return std::chrono::nanoseconds{boundary(k)};
}

uint64_t NextRetraceUs(uint64_t usSinceOrigin) {
  // The first boundary strictly after a whole microsecond, rounded up to
  // one: the microsecond at or after a boundary counts as reaching it.
  const uint64_t period = usSinceOrigin * 60 / 1000000 + 1;
  return (period * 1000000 + 59) / 60;
}

}  // namespace dovrel::host::machine
