#include "host/sdl/Viewport.h"

#include <algorithm>
#include <cstdint>

#include "host/machine/FrameBuffer.h"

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

WindowFactor ChooseWindowFactor(Size usable, Size borders, ScaleMode mode, int fixedFactor) {
  const int roomW = usable.w - std::max(borders.w, 0);
  const int roomH = usable.h - std::max(borders.h, 0);
  const int fits = std::max(1, std::min(roomW / kWidth, roomH / kHeight));
  if (mode != ScaleMode::kFixed) {
    return WindowFactor{fits, false};
  }
  const int asked = std::max(fixedFactor, 1);
  return asked > fits ? WindowFactor{fits, true} : WindowFactor{asked, false};
}

int SharpPrescale(Rect viewport, ScaleFilter filter, int maxSide) {
  if (filter == ScaleFilter::kNearest || viewport.w <= 0 || viewport.h <= 0) {
    return 0;
  }
  if (viewport.w % kWidth == 0 && viewport.h % kHeight == 0 && viewport.w / kWidth == viewport.h / kHeight) {
    return 0;
  }
  // Up to the next whole factor, so the smooth step only ever shrinks, by
  // less than half: each frame pixel stays one even block with soft edges.
  const int wide = (viewport.w + kWidth - 1) / kWidth;
  const int tall = (viewport.h + kHeight - 1) / kHeight;
  const int limit = std::max(1, std::min(maxSide / kWidth, maxSide / kHeight));
  return std::min(std::max(wide, tall), limit);
}

}  // namespace dovrel::host::sdl
