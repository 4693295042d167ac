#pragma once
// Time as the DOS program sees it, from a host's own clock: the time of day
// in whole BIOS ticks, and the virtual 60 Hz retrace, which runs on its own
// clock so that fades keep their pace on any monitor.

#include <chrono>
#include <cstdint>

#include "host/machine/DosTypes.h"

namespace dovrel::host::machine {

constexpr uint64_t kUsPerMs = 1000;
constexpr uint64_t kUsPerDay = 86400ULL * 1000 * 1000;

// The BIOS clock ticks 1193182 / 65536 times a second (about every 55 ms)
// from midnight; DOS reports the start of the current tick in hundredths.
// The reading `usSinceMidnight` microseconds into the day (wrapping at
// midnight), quantised down to the last tick.
ClockReading DosClockFromUs(uint64_t usSinceMidnight);
inline ClockReading DosClockFromMs(uint64_t msSinceMidnight) {
  return DosClockFromUs(msSinceMidnight * kUsPerMs);
}

// The first retrace boundary strictly after `sinceOrigin`; boundaries lie
// every 1/60 s from the origin, rounded up to the clock's unit.
std::chrono::nanoseconds NextRetrace(std::chrono::nanoseconds sinceOrigin);
uint64_t NextRetraceUs(uint64_t usSinceOrigin);

}  // namespace dovrel::host::machine
