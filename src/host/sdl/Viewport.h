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

// The first window's factor: the largest whole one whose window, with the
// frame the window manager puts around it (`borders`, the two sides added
// up), fits the display's usable area, at least 1. A fixed factor is kept
// when it fits and lowered to that one when not (`clamped`).
struct WindowFactor {
  int factor = 1;
  bool clamped = false;

  friend bool operator==(const WindowFactor&, const WindowFactor&) = default;
};
WindowFactor ChooseWindowFactor(Size usable, Size borders, ScaleMode mode, int fixedFactor);

// Sharp scaling: the whole factor the frame is first enlarged by (nearest),
// before one smooth step to the viewport; 0 when the viewport is a whole
// multiple already, or plain nearest is asked for, and one step of nearest
// is all it takes. Never more than `maxSide` pixels a side.
int SharpPrescale(Rect viewport, ScaleFilter filter, int maxSide);

}  // namespace dovrel::host::sdl
