/*
 * Times the hold by the clock: Pass stops holding motions back once settledAtMs_ is reached, but
 * the closing warp comes only when TakeWarp is next called.
 */
#include "host/sdl/PointerFilter.h"

namespace dovrel::host::sdl {

void PointerFilter::Switched(uint64_t nowMs) {
  holding_ = true;
  warpDue_ = true;
  settledAtMs_ = nowMs + kSettleMs;
}

void PointerFilter::GeometryChanged(uint64_t nowMs) {
  // Switched at 1000, a resize at 1200 moves the end from 1250 to 1450.
  if (Holding(nowMs)) {
    warpDue_ = true;
    settledAtMs_ = nowMs + kSettleMs;
  }
}

bool PointerFilter::Pass(uint64_t nowMs, bool leaving, bool atCursor) {
  if (leaving) {
    return false;
  }
  return !Holding(nowMs) || atCursor;
}

bool PointerFilter::TakeWarp(uint64_t nowMs) {
  if (holding_ && nowMs >= settledAtMs_) {
    // The geometry has settled: once more, in case a change went unreported.
    holding_ = false;
    warpDue_ = false;
    return true;
  }
  const bool due = warpDue_;
  warpDue_ = false;
  return due;
}

}  // namespace dovrel::host::sdl
