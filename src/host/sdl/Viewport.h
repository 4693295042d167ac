#pragma once
// Where the 640 × 480 picture sits in the window: pure arithmetic, so the
// scaling rules are tested without a window.
//
// Two sizes matter on a HiDPI display: the window's size in points (SDL's
// mouse coordinates) and the renderer's output in pixels. The picture is
// placed in pixels.

#include "host/HostSettings.h"

namespace dovrel::host::sdl {

struct Size {
  int w = 0;
  int h = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// The picture's rectangle in output pixels, centred, black margins around:
// kInteger: the largest whole factor that fits (fit when even 1 does not);
// kFit: as large as fits with the aspect kept; kFixed: `factor` window points
// a frame pixel, whatever the window's size.
Rect ComputeViewport(Size output, Size window, ScaleMode mode, int factor);

}  // namespace dovrel::host::sdl
