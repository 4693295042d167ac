#include "host/sdl/Viewport.h"

#include <algorithm>
#include <cstdint>

#include "host/FrameBuffer.h"

namespace dovrel::host::sdl {
namespace {

constexpr int kWidth = FrameBuffer::kWidth;
constexpr int kHeight = FrameBuffer::kHeight;

Rect Centred(Size output, int64_t w, int64_t h) {
  const auto width = static_cast<int>(w);
  const auto height = static_cast<int>(h);
  return Rect{(output.w - width) / 2, (output.h - height) / 2, width, height};
}

Rect Fit(Size output) {
  // Whichever side is the tighter one decides; nearest filtering is fine
  // with the odd uneven pixel.
  if (int64_t{output.w} * kHeight <= int64_t{output.h} * kWidth) {
    return Centred(output, output.w, int64_t{output.w} * kHeight / kWidth);
  }
  return Centred(output, int64_t{output.h} * kWidth / kHeight, output.h);
}

}  // namespace

Rect ComputeViewport(Size output, Size window, ScaleMode mode, int factor) {
  if (output.w <= 0 || output.h <= 0) {
    return Rect{};
  }
  switch (mode) {
    case ScaleMode::kFit:
      return Fit(output);
    case ScaleMode::kFixed: {
      // Points to pixels: on a HiDPI display a window point is several pixels.
      const int scale = std::max(factor, 1);
      const int64_t windowW = window.w > 0 ? window.w : output.w;
      const int64_t windowH = window.h > 0 ? window.h : output.h;
      return Centred(output, int64_t{kWidth} * scale * output.w / windowW,
                     int64_t{kHeight} * scale * output.h / windowH);
    }
    case ScaleMode::kInteger:
      break;
  }
  const int whole = std::min(output.w / kWidth, output.h / kHeight);
  if (whole < 1) {
    return Fit(output);
  }
  return Centred(output, int64_t{kWidth} * whole, int64_t{kHeight} * whole);
}

}  // namespace dovrel::host::sdl
