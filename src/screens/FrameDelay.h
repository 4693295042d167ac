#pragma once
// Page-turn animations wait 3 ms per hundredth of a second that a screen's
// first page took to draw, at least 5 ms: slow machines animate slowly, as
// they drew slowly.

#include <cstdint>
#include <functional>

#include "host/Host.h"

namespace dovrel::screens {

// The time of day in hundredths since midnight.
int32_t Hundredths(const host::ClockReading& time);
// FrameDelay for a drawing that started at `before` and ended at `after`. A
// reading that passes midnight counts across it (the day is 8640000
// hundredths), so it never becomes a wait of half a minute.
uint16_t FrameDelayFor(const host::ClockReading& before, const host::ClockReading& after);
// Runs `draw` between two readings of the clock and returns its FrameDelay.
uint16_t CalibrateFrameDelay(host::Host& host, const std::function<void()>& draw);

}  // namespace dovrel::screens
