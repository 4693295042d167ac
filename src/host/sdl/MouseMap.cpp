#include "host/sdl/MouseMap.h"

#include <cstdint>

#include "host/machine/FrameBuffer.h"

namespace dovrel::host::sdl {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// One axis: window point → output pixel (the middle of the pixels the point
// covers) → frame pixel.
struct Axis {
  int64_t window;  // window size in points
  int64_t output;  // output size in pixels
  int64_t start;   // viewport start in pixels
  int64_t extent;  // viewport size in pixels
  int64_t frame;   // 640 or 480

  [[nodiscard]] int ToFrame(int64_t point) const {
    const int64_t pixel = FloorDiv((2 * point + 1) * output, 2 * window);
    return static_cast<int>(FloorDiv((pixel - start) * frame, extent));
  }

  // The first point whose frame pixel is at least `target` (ToFrame never
  // decreases as the point grows).
  [[nodiscard]] int64_t FirstPointAtLeast(int64_t target) const {
    int64_t low = -(int64_t{1} << 24);
    int64_t high = int64_t{1} << 24;
    while (low < high) {
      const int64_t middle = low + (high - low) / 2;
      if (ToFrame(middle) >= target) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

  [[nodiscard]] int ToWindow(int64_t framePixel) const {
    const int64_t first = FirstPointAtLeast(framePixel);
    const int64_t next = FirstPointAtLeast(framePixel + 1);
    return static_cast<int>(next > first ? (first + next - 1) / 2 : first);
  }
};

bool Usable(Size window, Size output, Rect viewport) {
  return window.w > 0 && window.h > 0 && output.w > 0 && output.h > 0 && viewport.w > 0 && viewport.h > 0;
}

Axis Horizontal(Size window, Size output, Rect viewport) {
  return Axis{window.w, output.w, viewport.x, viewport.w, FrameBuffer::kWidth};
}
Axis Vertical(Size window, Size output, Rect viewport) {
  return Axis{window.h, output.h, viewport.y, viewport.h, FrameBuffer::kHeight};
}

}  // namespace

FramePoint WindowToFrame(int windowX, int windowY, Size window, Size output, Rect viewport) {
  if (!Usable(window, output, viewport)) {
    return FramePoint{};
  }
  return FramePoint{Horizontal(window, output, viewport).ToFrame(windowX),
                    Vertical(window, output, viewport).ToFrame(windowY)};
}

FramePoint FrameToWindow(FramePoint frame, Size window, Size output, Rect viewport) {
  if (!Usable(window, output, viewport)) {
    return FramePoint{};
  }
  return FramePoint{Horizontal(window, output, viewport).ToWindow(frame.x),
                    Vertical(window, output, viewport).ToWindow(frame.y)};
}

}  // namespace dovrel::host::sdl
