#pragma once
// Time as the DOS program sees it on the real machine: the time of day in
// whole BIOS ticks, and the virtual 60 Hz retrace, which runs on its own
// clock so the program's fades keep their pace on any monitor.

#include <chrono>
#include <cstdint>

#include "host/Host.h"

namespace dovrel::host::sdl {

// The BIOS clock ticks 1193182 / 65536 times a second (about every 55 ms).
// The reading at `msSinceMidnight`, quantised down to the last tick.
ClockReading DosClockFromMs(uint64_t msSinceMidnight);

// Milliseconds since local midnight now.
uint64_t LocalMsSinceMidnight();

// The first retrace boundary strictly after `sinceOrigin`; boundaries lie
// every 1/60 s from the origin.
std::chrono::nanoseconds NextRetrace(std::chrono::nanoseconds sinceOrigin);

}  // namespace dovrel::host::sdl
