#pragma once
// The real machine's time of day: what the shared DOS clock
// (machine/DosClock.h) turns into BIOS ticks.

#include <cstdint>

namespace dovrel::host {

// Milliseconds since local midnight now.
uint64_t LocalMsSinceMidnight();

}  // namespace dovrel::host
