#pragma once
// Which pointer motions of the window reach the mouse driver. Two kinds are
// no reader's doing and would move the magazine's cursor (and turn a page):
// - the motion SDL sends as the pointer leaves the window, clamped to the
//   window's edge;
// - motions while the window changes under a still pointer after a
//   fullscreen switch: the pointer keeps its place on the screen, so its
//   place in the picture jumps.
// After a switch the filter holds motions back until the geometry has been
// still for a while, and asks for the system pointer to be put back where
// the magazine's cursor is; the warp's own motion maps to the cursor and
// changes nothing. Plain state and milliseconds, tested without a window.

#include <cstdint>

namespace dovrel::host::sdl {

class PointerFilter {
 public:
  // How long the window's geometry must stay still before motions count again.
  static constexpr uint64_t kSettleMs = 250;

  // A fullscreen switch was asked for.
  void Switched(uint64_t nowMs);
  // The window was resized or moved; during a hold it restarts the settle
  // time and asks for another warp.
  void GeometryChanged(uint64_t nowMs);
  // A motion: whether it may move the driver. `leaving`: the window-leave
  // notice follows it at once. `atCursor`: it maps to the driver's position.
  bool Pass(uint64_t nowMs, bool leaving, bool atCursor);
  // True once after each switch or geometry change of a hold, and once more
  // as the hold ends: warp now.
  bool TakeWarp(uint64_t nowMs);
  [[nodiscard]] bool Holding(uint64_t nowMs) const { return holding_ && nowMs < settledAtMs_; }

 private:
  bool holding_ = false;
  bool warpDue_ = false;
  uint64_t settledAtMs_ = 0;
};

}  // namespace dovrel::host::sdl
