#pragma once
// How window points (SDL's mouse coordinates) map to frame pixels through
// the current scaling, and back. Pure arithmetic, tested without a window.

#include "host/machine/MouseDriver.h"
#include "host/sdl/Viewport.h"

namespace dovrel::host::sdl {

using machine::FramePoint;

// The frame pixel under a window point; outside the picture (the margins,
// or a captured pointer outside the window) the result lies outside
// 0..639 × 0..479, for the mouse driver to clamp.
FramePoint WindowToFrame(int windowX, int windowY, Size window, Size output, Rect viewport);

// A window point that WindowToFrame maps back to the frame pixel (the middle
// one of those that do), for warping the system pointer.
FramePoint FrameToWindow(FramePoint frame, Size window, Size output, Rect viewport);

}  // namespace dovrel::host::sdl
